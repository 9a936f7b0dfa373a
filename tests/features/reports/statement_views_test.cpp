/*
 * Checks three accounting statements drawn from one ledger book: their rows on screen, the tables
 * they export, the PDF and workbook made from those tables, and how they answer the keyboard. A
 * test first puts the books into a known state through the fixture, then opens views with
 * show<>(arabic, dark, callback) and compares rowTexts() and exportTable() with figures worked out
 * by hand. Opened ledgers come back through recordDrill() into drills_, which the keyboard checks
 * read. Amounts are in minor units, so 160000 prints as 1,600.00.
 */
#include "features/reports/presentation/balance_sheet_view.h"
#include "features/reports/presentation/profit_and_loss_view.h"
#include "features/reports/presentation/trial_balance_view.h"

#include "core/export/report_export_service.h"
#include "core/theme/app_theme.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/reports_repository.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/report_export_toolbar.h"
#include "report_layout_checks.h"
#include "report_views_fixture.h"
#include "core/export/pdf_text.h"
#include "core/export/printed_document_checks.h"
#include "core/export/workbook_rows.h"
#include "support/external_tool.h"

#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QPointer>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include <QScrollArea>
#include <QScrollBar>

namespace {

class StatementViewsTest : public ReportViewsFixture {
protected:
    // The callback writes into this fixture's drills_ through the captured pointer, so a view
    // holding it must not call it after the test object is gone.
    TrialBalanceView::DrillToLedger recordDrill() {
        return [this](std::int64_t id, const QString& name) { drills_.emplace_back(id, name); };
    }
    // Ledger id and name of each row opened, oldest first. It starts empty in each test because a
    // new fixture object is made for each one.
    std::vector<std::pair<std::int64_t, QString>> drills_;
};

// What a statement view shows: its rows as read, and the amount every figure draws.
QStringList shownBy(const ReportViewBase* view) {
    // Figures are gathered without a visibility check, so a replaced body still waiting for
    // deletion would add its amounts to the list. Flush deferred deletes before comparing two
    // views with this.
    QStringList shown = view->rowTexts();
    for (const FigureText* figure : view->findChildren<FigureText*>()) shown << figure->money().format();
    return shown;
}

// Where the ink of a figure ends, in its window's coordinates: the last column of the figure's
// place in the window's picture drawn in anything but the background. Amounts ending in the same
// digit line up by place when these are equal.
int inkRightEdge(const QImage& window, FigureText* figure) {
    const QRect place(figure->mapTo(figure->window(), QPoint(0, 0)), figure->size());
    // The background is taken to be the colour that fills the largest number of pixels in the
    // figure's rectangle, which makes the measurement work in light and dark themes alike. The
    // rectangle must hold at least one pixel, or there would be no largest count to read.
    std::map<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) ++counts[window.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first;
    // Columns are scanned from the right, so the first hit is the ink's last column. The grey
    // difference must exceed 60, which passes over the faint edge pixels of smoothed glyphs: on a
    // background of grey 255, a pixel of 200 is ignored and one of 190 counts.
    for (int x = place.right(); x >= place.left(); --x)
        for (int y = place.top(); y <= place.bottom(); ++y)
            if (qAbs(qGray(window.pixel(x, y)) - qGray(background)) > 60) return x;
    // No ink at all gives -1, which expectColumnsLineUp reports as a failure of its own instead of
    // measuring it as an edge.
    return -1;
}

// The figures of a view as columns: the n-th figure of every row of `perRow` figures is column n.
// Each column's figures, totals included, must end on one vertical line (a pixel of rounding).
void expectColumnsLineUp(QWidget* view, int perRow) {
    QList<FigureText*> figures = view->findChildren<FigureText*>();
    // A redraw leaves the previous body hidden until it is deleted: only what is shown counts.
    figures.removeIf([view](FigureText* figure) { return !figure->isVisibleTo(view); });
    // A fatal assertion in a helper returns from the helper alone. The calling test is marked as
    // failed but carries on with its next line.
    ASSERT_FALSE(figures.isEmpty());
    const QImage shown = view->window()->grab().toImage();
    for (int column = 0; column < perRow; ++column) {
        std::vector<int> edges;
        // Column membership rests on the order in which the figures are found. With perRow 2,
        // figures 0, 2, 4 form the first column and 1, 3, 5 the second, so a row with one figure
        // more or less would shift all rows after it into the wrong column.
        for (int i = column; i < figures.size(); i += perRow) edges.push_back(inkRightEdge(shown, figures[i]));
        const auto [low, high] = std::minmax_element(edges.begin(), edges.end());
        EXPECT_GE(*low, 0) << "column " << column;
        // Edges at 410, 410 and 411 pass; 410 and 412 fail. The layout direction in the message
        // tells which language broke.
        EXPECT_LE(*high - *low, 1) << "column " << column << " of " << view->metaObject()->className() << " in "
                                   << (view->layoutDirection() == Qt::RightToLeft ? "Arabic" : "English");
    }
}

// Points the user's home, and so the Documents folder a Save As dialog opens in, at a folder of
// the test's own for as long as it lives.
class HomeAt {
public:
    explicit HomeAt(const QString& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // the destructor can unset the first and restore the second. The old values must be
            // read before the qputenv calls below replace them.
            kept_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        }
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")).toUtf8());
    }
    ~HomeAt() {
        // Runs on leaving the test by a failed ASSERT as well, since that is a plain return, so
        // later tests in the same process find the environment as it was.
        for (const auto& [name, value] : kept_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }

private:
    // The names are kept as bare pointers, which is enough because they point at string literals
    // that live as long as the program.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> kept_;
};

}  // namespace

// The book balances by hand: capital 100000, loan 30000 and sales 50000 came in and rent 20000
// went out, leaving 160000 in the till. Debits of 160000 + 20000 and credits of 100000 + 50000 +
// 30000 both make 180000.
TEST_F(StatementViewsTest, TheSmallBookShowsItsHandWorkedFiguresAndDrillsFromTheKeyboard) {
    postSmallBook();
    auto* tb = show<TrialBalanceView>(false, false, recordDrill());
    const QString m0 = money(0);
    EXPECT_EQ(tb->rowTexts(), QStringList({"Capital | Equity | " + m0 + " | " + money(100000),
                                           "Rent | Expenses | " + money(20000) + " | " + m0,
                                           "Shop sales | Income | " + m0 + " | " + money(50000),
                                           "Supplier loan | Liabilities | " + m0 + " | " + money(30000),
                                           "Till | Assets | " + money(160000) + " | " + m0,
                                           "Total | " + money(180000) + " | " + money(180000)}));
    shoot(QStringLiteral("trial_balance_en_light"));
    expectColumnsLineUp(tb, 2);
    // The first ledger row holds the focus: Enter opens its postings; Tab walks to the next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<KeyboardRow*>(QApplication::focusWidget()) != nullptr; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The focused widget is asked for again at each key because Tab moves it. Enter has opened
    // Capital, Tab goes to Rent, and Space must open that row just as Enter does, giving two
    // drills in that order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(drills_.size(), 2u);
    EXPECT_EQ(drills_[0], std::make_pair(capital_, QStringLiteral("Capital")));
    EXPECT_EQ(drills_[1], std::make_pair(rent_, QStringLiteral("Rent")));

    const ReportTable tbTable = tb->exportTable();
    EXPECT_EQ(tbTable.title, "Trial Balance");
    EXPECT_EQ(tbTable.companyName, "Acme");
    EXPECT_EQ(tbTable.periodText, "As of 2025-06-15");
    EXPECT_EQ(tbTable.headers, QStringList({"Ledger", "Group", "Debit", "Credit"}));
    // Five ledgers, not six rows: the export carries the totals in a field of their own, while
    // rowTexts() shows them as its last line.
    EXPECT_EQ(tbTable.rows.size(), 5u);
    // The blank second cell stands under "Group", so that the two sums fall under Debit and
    // Credit. On screen the total line has no such cell.
    EXPECT_EQ(tbTable.totals, QStringList({"Total", "", money(180000), money(180000)}));

    auto* pnl = show<ProfitAndLossView>(false, false, recordDrill());
    EXPECT_EQ(pnl->rowTexts(), QStringList({"Shop sales | " + money(50000), "Total Income | " + money(50000), "Rent | " + money(20000),
                                            "Total Expenses | " + money(20000), "Net Profit | " + money(30000)}));
    // No line of the statement takes the focus by itself; Tab reaches the income line.
    const QList<KeyboardRow*> pnlRows = pnl->findChildren<KeyboardRow*>();
    // Two rows for the two ledgers, sales and rent. The section totals and the net line are not
    // KeyboardRows, so the keyboard passes over them.
    ASSERT_EQ(pnlRows.size(), 2);
    pnlRows.front()->setFocus();
    QTest::keyClick(pnlRows.front(), Qt::Key_Return);
    EXPECT_EQ(drills_.back(), std::make_pair(sales_, QStringLiteral("Shop sales")));
    const ReportTable pnlTable = pnl->exportTable();
    EXPECT_EQ(pnlTable.headers, QStringList({"Line", "Amount"}));
    EXPECT_EQ(pnlTable.rows, (std::vector<QStringList>{{"Shop sales", money(50000)}, {"Total Income", money(50000)},
                                                       {"Rent", money(20000)}, {"Total Expenses", money(20000)}}));
    EXPECT_EQ(pnlTable.totals, QStringList({"Net Profit", money(30000)}));
    shoot(QStringLiteral("profit_and_loss_en_light"));

    auto* bs = show<BalanceSheetView>(true, true, recordDrill());
    // Assets of 160000 face 30000 of loan, 100000 of capital and 30000 of profit, the same profit
    // that the profit and loss shows as 50000 - 20000. The captions are translated, while ledger
    // names stay as they were entered.
    EXPECT_EQ(bs->rowTexts(), QStringList({"Till | " + money(160000), "إجمالي الأصول | " + money(160000), "Supplier loan | " + money(30000),
                                           "Capital | " + money(100000), "ربح/خسارة الفترة الحالية | " + money(30000),
                                           "إجمالي الخصوم وحقوق الملكية | " + money(160000)}));
    const ReportTable bsTable = bs->exportTable();
    EXPECT_EQ(bsTable.title, "الميزانية العمومية");
    EXPECT_EQ(bsTable.periodText, "كما في 2025-06-15");
    EXPECT_EQ(bsTable.headers, QStringList({"البند", "المبلغ"}));
    EXPECT_EQ(bsTable.rows, (std::vector<QStringList>{{"Till", money(160000)}, {"إجمالي الأصول", money(160000)},
                                                      {"Supplier loan", money(30000)}, {"Capital", money(100000)},
                                                      {"ربح/خسارة الفترة الحالية", money(30000)}}));
    EXPECT_EQ(bsTable.totals, QStringList({"إجمالي الخصوم وحقوق الملكية", money(160000)}));
    shoot(QStringLiteral("balance_sheet_ar_dark"));
    // In Arabic the system groups go by their Arabic names, on screen and in the export.
    auto* arabicTb = show<TrialBalanceView>(true, false, recordDrill());
    EXPECT_EQ(arabicTb->rowTexts(), QStringList({"Capital | حقوق الملكية | " + m0 + " | " + money(100000),
                                                 "Rent | المصروفات | " + money(20000) + " | " + m0,
                                                 "Shop sales | الإيرادات | " + m0 + " | " + money(50000),
                                                 "Supplier loan | الخصوم | " + m0 + " | " + money(30000),
                                                 "Till | الأصول | " + money(160000) + " | " + m0,
                                                 "الإجمالي | " + money(180000) + " | " + money(180000)}));
    EXPECT_EQ(arabicTb->exportTable().rows.front(), QStringList({"Capital", "حقوق الملكية", m0, money(100000)}));
    expectColumnsLineUp(arabicTb, 2);
    shoot(QStringLiteral("trial_balance_ar_light"));
    expectColumnsLineUp(show<ProfitAndLossView>(true, true, recordDrill()), 1);
    shoot(QStringLiteral("profit_and_loss_ar_dark"));
    show<BalanceSheetView>(false, true, recordDrill());
    shoot(QStringLiteral("balance_sheet_en_dark"));
}

// A view may keep its body and change the amounts in it, or draw a new one when its lines differ.
// Each step makes one change to the books and checks which of the two happened, that the result
// equals a newly opened view, and at the end that the focus survived.
TEST_F(StatementViewsTest, NewFiguresAreSetWhereTheyStandUnlessTheRowsThemselvesChange) {
    postSmallBook();
    // Created before the views load and left without postings, so that the ledger first appears in
    // the statements when the second step posts to it.
    const std::int64_t electricity = ledger("Electricity", "Expenses");
    QVBoxLayout* layout = prepareHost(false, false);
    // This order, trial balance, profit and loss, balance sheet, is what the indexes of
    // Step::kept, bodies, counts and opened refer to. All four must be changed together with it.
    const std::vector<ReportViewBase*> views{new TrialBalanceView(context(), scope(), recordDrill(), host_.get()),
                                             new ProfitAndLossView(context(), scope(), recordDrill(), host_.get()),
                                             new BalanceSheetView(context(), scope(), recordDrill(), host_.get())};
    for (ReportViewBase* view : views) layout->addWidget(view);
    showHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(views.begin(), views.end(), [](auto* v) { return v->isLoaded(); }); }, 10000));
    // The keyboard rests on the trial balance's second row, Rent.
    KeyboardRow* rentRow = views[0]->findChild<KeyboardRow*>(QStringLiteral("ledgerRow-%1").arg(rent_));
    ASSERT_NE(rentRow, nullptr);
    rentRow->setFocus();

    struct Step {
        const char* what;
        std::function<void()> write;
        // Whether the trial balance, profit and loss and balance sheet keep the body they showed.
        std::array<bool, 3> kept;
    };
    // The steps build on one another. Rent goes 20000, 25000, then 125000; with sales of 50000 and
    // electricity of 1500 the profit goes from 23500 to a loss of 76500, which changes the caption
    // of the net line in the profit and loss but not the balance sheet's combined profit/loss
    // line. Renaming the cash ledger leaves the profit and loss alone because that statement does
    // not list it. The last step takes electricity back to 0, so its row disappears from two
    // statements.
    const std::vector<Step> steps{
        {"a posting between ledgers already shown", [&] { post(rent_, cash_, 5000); }, {true, true, true}},
        {"a ledger new to the statements", [&] { post(electricity, cash_, 1500); }, {false, false, true}},
        {"a renamed ledger", [&] { scope().ledgers().renameLedger(cash_, QStringLiteral("Cash box"), owner_); }, {false, true, false}},
        {"the profit turning into a loss", [&] { post(rent_, cash_, 100000); }, {true, false, true}},
        {"a ledger whose balance falls to nothing", [&] { post(cash_, electricity, 1500); }, {false, false, true}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<QPointer<QWidget>> bodies;
        std::vector<int> counts;
        for (ReportViewBase* view : views) {
            // A QPointer turns null when its widget is destroyed, which is how a replaced body is
            // told from one that was kept.
            bodies.emplace_back(view->findChild<QWidget*>(QStringLiteral("reportBody")));
            // The count must be taken before the write. Read afterwards, it might already include
            // the new computation, and the wait below would run into its timeout.
            counts.push_back(view->recomputeCount());
        }
        step.write();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (std::size_t i = 0; i < views.size(); ++i) {
                // Both conditions are needed: a changed count shows that the view noticed the
                // write, and isRecomputing() being false shows that it has finished.
                if (views[i]->recomputeCount() == counts[i] || views[i]->isRecomputing()) return false;
            }
            return true;
        }, 10000));
        // Destroys replaced bodies now. Without this a body awaiting deletion would still hold its
        // QPointer, look as if it had been kept, and add its old figures to shownBy().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Whether kept or drawn anew, each view shows what a view opened now shows.
        auto fresh = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), QSize(1280, 780));
        const std::vector<ReportViewBase*> opened{new TrialBalanceView(context(), scope(), recordDrill(), fresh.get()),
                                                  new ProfitAndLossView(context(), scope(), recordDrill(), fresh.get()),
                                                  new BalanceSheetView(context(), scope(), recordDrill(), fresh.get())};
        for (ReportViewBase* view : opened) fresh->layout()->addWidget(view);
        fresh->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(opened.begin(), opened.end(), [](auto* v) { return v->isLoaded(); }); }, 10000));
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(shownBy(views[i]), shownBy(opened[i])) << views[i]->objectName().toStdString();
            EXPECT_EQ(!bodies[i].isNull(), step.kept[i]) << views[i]->objectName().toStdString();
        }
        // The comparison window took the activation when it was shown. It is destroyed and the
        // host made active again, because the focus widget read after the loop belongs to the
        // active window.
        fresh.reset();
        QApplication::setActiveWindow(host_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    }
    // The focus stayed on Rent's row through every step, kept or drawn anew, and Enter opens Rent.
    drills_.clear();
    // The focused row is looked up afresh instead of through rentRow: the trial balance was
    // redrawn in three of the steps, so that pointer may refer to a row already destroyed.
    ASSERT_NE(qobject_cast<KeyboardRow*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(drills_.size(), 1u);
    EXPECT_EQ(drills_.front(), std::make_pair(rent_, QStringLiteral("Rent")));
    shoot(QStringLiteral("statements_after_postings_en_light"));
}

TEST_F(StatementViewsTest, EmptyBooksLossesAndOpeningStockAsTheStatementsSayThem) {
    // No vouchers: the trial balance says so; the other two show their sections with zeros.
    auto* tb = show<TrialBalanceView>(false, false, recordDrill());
    EXPECT_EQ(tb->centredText(), "No posted vouchers yet");
    EXPECT_TRUE(tb->findChildren<ReportExportToolbar*>().isEmpty());
    shoot(QStringLiteral("trial_balance_empty_en_light"));
    auto* pnl = show<ProfitAndLossView>(false, false, recordDrill());
    EXPECT_EQ(pnl->rowTexts(), QStringList({"Total Income | " + money(0), "Total Expenses | " + money(0), "Net Profit | " + money(0)}));
    auto* bs = show<BalanceSheetView>(false, false, recordDrill());
    // The profit line stays even at zero, between the two totals, while ledger lines are missing
    // because no ledger has a balance.
    EXPECT_EQ(bs->rowTexts(), QStringList({"Total Assets | " + money(0), "Current Period Profit/Loss | " + money(0),
                                           "Total Liabilities & Equity | " + money(0)}));

    // Opening stock of 800.00 and no ledger balance: the stock line and totals of 800.00 and 0.
    db().customStatement(QStringLiteral("INSERT INTO units (name, symbol) VALUES ('Piece', 'pc')"));
    // The stock is inserted directly, with no voucher behind it. The unit comes first because the
    // item's unit_id is looked up from the units table.
    db().customStatement(QStringLiteral("INSERT INTO stock_items (name, unit_id, opening_qty_minor, opening_value_minor) "
                                        "VALUES ('Widget', (SELECT id FROM units), 10, 80000)"));
    tb = show<TrialBalanceView>(false, false, recordDrill());
    // The opening stock counts on the debit side with nothing against it, so the totals differ by
    // the full 80000. The statement is expected to show that difference as it stands. The line has
    // one figure on screen and both columns in the export.
    EXPECT_EQ(tb->rowTexts(), QStringList({"Opening stock | " + money(80000), "Total | " + money(80000) + " | " + money(0)}));
    EXPECT_EQ(tb->exportTable().rows, (std::vector<QStringList>{{"Opening stock", "", money(80000), money(0)}}));
    // Neither the stock line nor the totals can take the focus.
    EXPECT_TRUE(tb->findChildren<KeyboardRow*>().isEmpty());
    shoot(QStringLiteral("trial_balance_opening_stock_en_light"));
    // Takes the stock away again, so that the loss checked next rests on the rent posting alone.
    db().customStatement(QStringLiteral("DELETE FROM stock_items"));

    // A loss of 250.00 reads "Net Loss" in the danger colour, on screen and in the export.
    post(rent_, cash_, 25000);
    pnl = show<ProfitAndLossView>(false, false, recordDrill());
    EXPECT_EQ(pnl->rowTexts().last(), "Net Loss | " + money(-25000));
    EXPECT_EQ(pnl->exportTable().totals, QStringList({"Net Loss", money(-25000)}));
    // The net line is the last one drawn, so its figure is the last one found.
    FigureText* net = pnl->findChildren<FigureText*>().last();
    EXPECT_EQ(net->chosenColor(), AppTheme::light().semantic().danger);
    shoot(QStringLiteral("profit_and_loss_loss_en_light"));

}

TEST_F(StatementViewsTest, WithoutCurrenciesTheStatementsSaySo) {
    db().customStatement(QStringLiteral("DELETE FROM ledgers"));
    db().customStatement(QStringLiteral("DELETE FROM currencies"));
    // With no ledgers left the trial balance gives the same notice as for a book without vouchers.
    // The other two name the missing currencies instead.
    EXPECT_EQ(show<TrialBalanceView>(false, false, recordDrill())->centredText(), "No posted vouchers yet");
    EXPECT_EQ(show<ProfitAndLossView>(false, false, recordDrill())->centredText(), "No currencies configured yet");
    EXPECT_EQ(show<BalanceSheetView>(true, false, recordDrill())->centredText(), "لم يتم إعداد أي عملات بعد");
}

TEST_F(StatementViewsTest, PrintedStatementsReadBackInTheirLanguageAndKeepInsideTheirMargins) {
    postSmallBook();
    // A fixed print time, which must agree with the "2025-06-15 10:00" expected among the drawn
    // texts below.
    const QDateTime now(QDate(2025, 6, 15), QTime(10, 0));
    struct Case {
        const char* name;
        bool arabic;
        bool balanceSheet;
    };
    const Case cases[] = {{"balance_sheet_pdf_ar_300dpi", true, true}, {"balance_sheet_pdf_en_300dpi", false, true},
                          {"trial_balance_pdf_ar_300dpi", true, false}, {"trial_balance_pdf_en_300dpi", false, false}};
    for (const Case& c : cases) {
        // The export table is taken by value, so it can be printed after the next show<>() has
        // opened another view.
        const ReportTable table = c.balanceSheet ? show<BalanceSheetView>(c.arabic, false, recordDrill())->exportTable()
                                                 : show<TrialBalanceView>(c.arabic, false, recordDrill())->exportTable();
        // The date line speaks the report's language.
        EXPECT_EQ(table.periodText, c.arabic ? QStringLiteral("كما في 2025-06-15") : QStringLiteral("As of 2025-06-15")) << c.name;
        // An Arabic statement is laid out right to left with an Arabic footer, though its ledgers are named in English.
        EXPECT_EQ(ReportExportService::isRightToLeft(table), c.arabic) << c.name;
        expectPrintedWell(ReportExportService::buildPdfBytes(table, now), reportDrawnTexts(table, 1, c.arabic, "2025-06-15 10:00"),
                          QString::fromLatin1(c.name));
    }
}

TEST_F(StatementViewsTest, AnArabicBalanceSheetReadsBackFromItsPdfAndItsWorkbook) {
    postSmallBook();
    auto* bs = show<BalanceSheetView>(true, false, recordDrill());
    const ReportTable table = bs->exportTable();
    QTemporaryDir dir;
    const QByteArray pdf = ReportExportService::buildPdfBytes(table, QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    // The temporary directory is shared on purpose: the pdftoppm calls below read document.pdf
    // from it, so this call has to come before them.
    const QString text = pdfTextOfBytes(pdf, dir);
    for (const QString& phrase : {QStringLiteral("Acme"), QStringLiteral("الميزانية العمومية"), QStringLiteral("كما في"),
                                  QStringLiteral("البند"), QStringLiteral("المبلغ"), QStringLiteral("إجمالي الأصول"),
                                  QStringLiteral("ربح/خسارة الفترة الحالية"), QStringLiteral("إجمالي الخصوم وحقوق الملكية"),
                                  QStringLiteral("Supplier loan"), QStringLiteral("1,600.00"), QStringLiteral("300.00")}) {
        EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_EQ(runTool("pdftoppm", {"-png", "-r", "40", "-f", "1", "-l", "1", dir.filePath("document.pdf"), dir.filePath("page")}).exitCode, 0);
    // A larger picture for looking at by eye is made only when the variable names a folder. Its
    // exit code is not checked, so it cannot fail the test.
    if (const QByteArray shots = qgetenv("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        runTool("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", dir.filePath("document.pdf"), QDir(shots).filePath("balance_sheet_pdf_ar")});
    }

    // LibreOffice reads every cell back as the view wrote it, Arabic intact.
    const QStringList rows = workbookRows(ReportExportService::buildExcelBytes(table), dir);
    // Guards the indexes below. Company, title and period stand at 0 to 2 and the headers at 4;
    // the five body rows follow at 5 to 9, and the totals at 5 + 5 = 10.
    ASSERT_GE(rows.size(), 12);
    EXPECT_EQ(csvCells(rows[0]), QStringList{"Acme"});
    EXPECT_EQ(csvCells(rows[1]), QStringList{"الميزانية العمومية"});
    EXPECT_EQ(csvCells(rows[2]), QStringList{"كما في 2025-06-15"});
    EXPECT_EQ(csvCells(rows[4]), table.headers);
    for (std::size_t i = 0; i < table.rows.size(); ++i) EXPECT_EQ(csvCells(rows[5 + static_cast<int>(i)]), table.rows[i]);
    EXPECT_EQ(csvCells(rows[5 + static_cast<int>(table.rows.size())]), *table.totals);
}

TEST_F(StatementViewsTest, EachStatementShowsTheBooksWithoutADateAndTheTotalsUnderTheirColumns) {
    postSmallBook();
    for (const bool isArabic : {false, true}) {
        const std::string language = isArabic ? "Arabic" : "English";
        auto* tb = show<TrialBalanceView>(isArabic, isArabic, recordDrill());
        report_checks::expectCellsStackUp(tb, {isArabic ? "الحساب" : "Ledger", "Capital", "Till", isArabic ? "الإجمالي" : "Total"},
                                          "trial balance, " + language);
        // The statements are the books as they stand: today's date is for the exports alone.
        report_checks::expectNoDateShown(tb, "2025-06-15", "trial balance, " + language);
        report_checks::expectNoDateShown(show<ProfitAndLossView>(isArabic, isArabic, recordDrill()), "2025-06-15", "profit and loss, " + language);
        report_checks::expectNoDateShown(show<BalanceSheetView>(isArabic, isArabic, recordDrill()), "2025-06-15", "balance sheet, " + language);
    }
    // More ledgers than the window holds: the rows scroll, and the header and totals leave the
    // scroll bar's room beside them in both directions.
    for (int i = 1; i <= 30; ++i) post(ledger(QStringLiteral("Expense %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), "Expenses"), cash_, 100 * i);
    // The thirty postings of 100, 200, up to 3000 add 46500 in expenses, so the till still holds a
    // debit of 160000 - 46500 = 113500. The numbers are padded to two digits, which is why the row
    // is looked up below as "Expense 01".
    for (const bool isArabic : {false, true}) {
        auto* tb = show<TrialBalanceView>(isArabic, isArabic, recordDrill());
        const auto scrolls = [tb] {
            const QList<QScrollArea*> areas = tb->findChildren<QScrollArea*>();
            return std::any_of(areas.begin(), areas.end(), [](const QScrollArea* area) { return area->verticalScrollBar()->isVisible(); });
        };
        // Cells are compared once the scroll bar is visible, since its width is what could push
        // the header and totals out of line with the rows.
        ASSERT_TRUE(QTest::qWaitFor(scrolls, 2000)) << "the trial balance does not scroll";
        report_checks::expectCellsStackUp(tb, {isArabic ? "الحساب" : "Ledger", "Capital", "Expense 01", isArabic ? "الإجمالي" : "Total"},
                                          std::string("a scrolling trial balance, ") + (isArabic ? "Arabic" : "English"));
    }
}

// Enter on PDF or Excel offers the report's title, in the report's own language, as the file's
// name, and Enter in the Save As dialog saves it in the Documents folder. Once the dialog has
// saved or been cancelled, the keyboard is back on the button pressed: the next Enter exports
// again, where it had opened the report's first row.
TEST_F(StatementViewsTest, AnExportOffersTheReportsNameAndHandsTheKeyboardBackToItsButton) {
    postSmallBook();
    // Declared before HomeAt so that it is destroyed after it: the environment is restored first,
    // and only then is the folder removed.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid() && QDir(home.path()).mkpath(QStringLiteral("Documents")));
    const HomeAt at(home.path());
    QDir documents(QDir(home.path()).filePath(QStringLiteral("Documents")));
    const QString shots = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
    for (const auto& [arabic, dark] : {std::pair{false, false}, std::pair{true, true}, std::pair{false, true}, std::pair{true, false}}) {
        const QString look = QStringLiteral("%1_%2").arg(arabic ? "ar" : "en", dark ? "dark" : "light");
        const QString title = arabic ? QStringLiteral("ميزان المراجعة") : QStringLiteral("Trial Balance");
        auto* tb = show<TrialBalanceView>(arabic, dark, recordDrill());
        ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<KeyboardRow*>(QApplication::focusWidget()) != nullptr; }, 5000));
        auto* toolbar = tb->findChild<ReportExportToolbar*>();
        ASSERT_NE(toolbar, nullptr);
        for (QPushButton* button : {toolbar->pdfButton(), toolbar->excelButton()}) {
            const QString extension = button == toolbar->pdfButton() ? QStringLiteral("pdf") : QStringLiteral("xlsx");
            const std::string where = (look + u' ' + extension).toStdString();
            // Walks backwards from the focused row to the button, as a user would. The limit of 40
            // presses keeps a broken tab order from looping for ever; the assertion after it
            // reports that case.
            for (int i = 0; i < 40 && QApplication::focusWidget() != button; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), button) << where;
            QStringList offered;
            // Captured by reference, so setting it to false further down makes the same timer
            // handler cancel the second dialog instead of saving.
            bool save = true;
            QTimer answer;
            answer.setInterval(20);
            // The checks stand directly after the key press that opens the dialog, so the dialog
            // has to be answered while that press is still being handled. A timer can do this
            // because the modal dialog keeps running events. Until a visible file dialog is the
            // active modal widget, the handler returns and tries again 20 ms later.
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible()) return;
                // Stopped before the picture and the key press, so that one dialog gets one
                // answer. It is started again for the second export.
                answer.stop();
                // This is the object name of the name field in Qt's own file dialog. If it is not
                // found, an empty name is recorded, the comparison with the title fails, and the
                // key goes to the dialog itself so that the test does not hang.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                offered << (name ? name->text() : QString());
                if (save && !shots.isEmpty()) dialog->grab().save(QDir(shots).filePath(QStringLiteral("export_save_as_%1_%2.png").arg(extension, look)));
                QTest::keyClick(name ? static_cast<QWidget*>(name) : dialog, save ? Qt::Key_Return : Qt::Key_Escape);
            });
            // With no window manager the closed dialog hands activation to nobody: it is given back
            // to the report's window, as a desktop would, before the focus is judged.
            const auto backToTheReport = [&] {
                tb->window()->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(tb->window())) << where;
            };
            answer.start();
            QTest::keyClick(button, Qt::Key_Return);
            backToTheReport();
            EXPECT_EQ(offered, QStringList{title + u'.' + extension}) << where << ": offered " << offered.join(u'|').toStdString();
            EXPECT_TRUE(documents.exists(title + u'.' + extension)) << where;
            EXPECT_EQ(QApplication::focusWidget(), button) << where << ": after saving";
            shoot(QStringLiteral("export_saved_focus_on_%1_%2").arg(extension, look));

            save = false;
            answer.start();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            backToTheReport();
            // The cancelled dialog records its offered name too, so two entries prove that the
            // second Enter reached the button and not a report row.
            EXPECT_EQ(offered.size(), 2) << where << ": the second Enter exports again";
            EXPECT_EQ(QApplication::focusWidget(), button) << where << ": after cancelling";
            // Not one row may have been opened in any round so far, as drills_ is not cleared
            // between looks.
            EXPECT_TRUE(drills_.empty()) << where;
        }
        // What was saved reads back as the report it names.
        EXPECT_TRUE(pdfText(documents.filePath(title + QStringLiteral(".pdf"))).contains(title)) << look.toStdString();
        // The list of looks has one light case for each language, so the workbook is read back
        // once in English and once in Arabic.
        if (!dark) {
            QFile workbook(documents.filePath(title + QStringLiteral(".xlsx")));
            ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
            QTemporaryDir read;
            const QStringList rows = workbookRows(workbook.readAll(), read);
            ASSERT_GE(rows.size(), 2) << look.toStdString();
            EXPECT_EQ(csvCells(rows[1]).value(0), title) << look.toStdString();
        }
        // Light and dark looks share a title in each language. A file left behind would let the
        // next look's exists() check pass without a new save.
        for (const QString& saved : documents.entryList(QDir::Files)) documents.remove(saved);
    }
}
