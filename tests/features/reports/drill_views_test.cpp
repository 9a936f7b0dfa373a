#include "features/reports/presentation/day_book_view.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/ledger_voucher_list_view.h"
#include "features/reports/presentation/outstanding_bills_view.h"
#include "features/reports/presentation/voucher_register_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "data/repositories/bill_allocation_input.h"
#include "drill_views_fixture.h"
#include "report_layout_checks.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>
#include <map>

namespace {

// Where the ink of a widget ends, in its window's coordinates: the last column of the widget's
// place in the window's picture drawn in anything but the place's most common colour, its
// background. Amounts ending in the same digit line up by place when these are equal.
int inkRightEdge(const QImage& window, const QWidget* widget) {
    const QRect place = QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()).intersected(window.rect());
    std::map<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) ++counts[window.pixel(x, y)];
    if (counts.empty()) return -1;
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first;
    for (int x = place.right(); x >= place.left(); --x)
        for (int y = place.top(); y <= place.bottom(); ++y)
            if (qAbs(qGray(window.pixel(x, y)) - qGray(background)) > 60) return x;
    return -1;
}

// The amounts of a list as columns: the n-th figure of every line (a row or the totals) is column
// n. Each column's figures must end on one vertical line (a pixel of rounding), each named header
// must end over its column, and no figure may be cut by the list or the window.
void expectFigureColumnsLineUp(QWidget* view, const QStringList& headers, const std::string& where) {
    SCOPED_TRACE(where);
    QList<FigureText*> figures = view->findChildren<FigureText*>();
    // Rows taken away stay hidden until they are deleted: only what is shown counts.
    figures.removeIf([view](const FigureText* figure) { return !figure->isVisibleTo(view); });
    ASSERT_FALSE(figures.isEmpty());
    const QImage shown = view->window()->grab().toImage();
    std::map<const QWidget*, int> nthOfLine;
    std::map<int, std::vector<int>> edges;
    for (const FigureText* figure : figures) {
        const int column = nthOfLine[figure->parentWidget()]++;
        // A row scrolled out of the list, wholly or in part, is not measured; it still must not be
        // cut at the sides.
        const QRect visible = figure->visibleRegion().boundingRect();
        if (visible.isEmpty()) continue;
        const std::string amount = figure->money().format().toStdString();
        EXPECT_GE(figure->width(), figure->sizeHint().width()) << amount << " is cut";
        EXPECT_EQ(visible.left(), 0) << amount << " is cut";
        EXPECT_EQ(visible.right(), figure->rect().right()) << amount << " is cut";
        if (visible.height() == figure->height()) edges[column].push_back(inkRightEdge(shown, figure));
    }
    for (const auto& [column, ends] : edges) {
        ASSERT_FALSE(ends.empty()) << "column " << column << " shows no whole figure";
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_GE(*low, 0) << "column " << column;
        EXPECT_LE(*high - *low, 1) << "column " << column << " ends from x " << *low << " to " << *high;
    }
    ASSERT_LE(headers.size(), int(edges.size()));
    for (int i = 0; i < headers.size(); ++i) {
        // The header line is the one holding that text and no figure (the totals' label may read the same).
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        const auto header = std::find_if(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->text() == headers[i] && label->isVisibleTo(view) && label->parentWidget()->findChildren<FigureText*>().isEmpty();
        });
        ASSERT_NE(header, labels.end()) << headers[i].toStdString();
        const int column = int(edges.size()) - int(headers.size()) + i;
        EXPECT_NEAR(inkRightEdge(shown, *header), edges[column].front(), 2) << "header " << headers[i].toStdString();
    }
}

class DrillViewsTest : public DrillViewsFixture {
protected:
    std::vector<std::int64_t> opened_;
    std::function<void(std::int64_t)> recordOpen() {
        return [this](std::int64_t id) { opened_.push_back(id); };
    }
    // Shoots the host at `width` (0 keeps its size) and checks the view's figure columns there;
    // `headers` name the figure columns' headers, the last columns' ones; `there` checks more at that size.
    void shootAndCheckColumns(QWidget* view, const QString& name, int width, const QStringList& headers = {}, int height = 700,
                              const std::function<void()>& there = {}) {
        const QSize before = host_->size();
        if (width > 0) host_->resize(width, height);
        QTest::qWait(30);
        if (there) there();
        shoot(name);
        expectFigureColumnsLineUp(view, headers, name.toStdString());
        host_->resize(before);
        QTest::qWait(30);
    }
    // Waits until the view's list holds the focus on row `index`.
    void waitForFocusOn(DrillList* list, int index) { ASSERT_TRUE(QTest::qWaitFor([&] { return list->focusedIndex() == index; }, 10000)); }
};

}  // namespace

TEST_F(DrillViewsTest, TheDayBookListsNewestFirstOpensFromTheKeyboardAndExports) {
    const std::int64_t first = post(VoucherType::receipt, "R-1", QDate(2025, 3, 1), {{cash_, 50000}, {sales_, -50000}}, QStringLiteral("  Walk-in sale  "));
    const std::int64_t second = post(VoucherType::payment, "P-1", QDate(2025, 4, 2), {{purchases_, 12500}, {cash_, -12500}});
    const std::int64_t third = post(VoucherType::journal, "J-1", QDate(2025, 5, 3), {{cash_, 30000}, {customer_, -20000}, {sales_, -10000}});

    auto* view = host<DayBookView>(false, false, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 3; }, 10000));
    // Newest first; no narration is an empty cell, a narration is trimmed; the total is the debit side.
    EXPECT_EQ(view->rowTexts(), QStringList({"2025-05-03 | Journal | J-1 |  | " + money(30000), "2025-04-02 | Payment | P-1 |  | " + money(12500),
                                             "2025-03-01 | Receipt | R-1 | Walk-in sale | " + money(50000)}));
    // The first row holds the focus at once: Enter opens the newest voucher, Down and Enter the next,
    // End and Enter the oldest, Up and Space the one before it.
    waitForFocusOn(view->list(), 0);
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    key(Qt::Key_Enter);
    key(Qt::Key_End);
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    key(Qt::Key_Space);
    EXPECT_EQ(opened_, std::vector<std::int64_t>({third, second, first, second}));
    shootAndCheckColumns(view, QStringLiteral("day_book_en_light"), 0);
    shootAndCheckColumns(view, QStringLiteral("day_book_en_light_narrow"), 560);

    const ReportTable table = view->exportTable();
    EXPECT_EQ(table.companyName, "Acme");
    EXPECT_EQ(table.title, "Day Book");
    EXPECT_EQ(table.periodText, "As of 2025-06-15");
    EXPECT_EQ(table.headers, QStringList({"Date", "Type", "Voucher No.", "Narration", "Amount"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[1], QStringList({"2025-04-02", "Payment", "P-1", "", money(12500)}));
    EXPECT_FALSE(table.totals.has_value());

    // In Arabic the labels and the period's words change.
    auto* arabic = host<DayBookView>(true, true, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabic->rowTexts().size() == 3; }, 10000));
    EXPECT_EQ(arabic->exportTable().title, "دفتر اليومية");
    EXPECT_EQ(arabic->exportTable().periodText, "كما في 2025-06-15");
    EXPECT_EQ(arabic->exportTable().headers.first(), "التاريخ");
    shootAndCheckColumns(arabic, QStringLiteral("day_book_ar_dark"), 0);
    shootAndCheckColumns(arabic, QStringLiteral("day_book_ar_dark_narrow"), 560);
}

TEST_F(DrillViewsTest, TheBroughtForwardNarrationSaysSoWithOrWithoutText) {
    const AppLocalizations en = lookupAppLocalizations(QLocale(QLocale::English));
    const AppLocalizations ar = lookupAppLocalizations(QLocale(QLocale::Arabic));
    const auto entry = [](std::optional<QString> narration, bool broughtForward) {
        DayBookEntry e;
        e.narration = std::move(narration);
        e.isBroughtForward = broughtForward;
        return e;
    };
    EXPECT_EQ(DayBookView::narrationText(en, entry(std::nullopt, false)), "");
    EXPECT_EQ(DayBookView::narrationText(en, entry(QStringLiteral(" rent "), false)), "rent");
    EXPECT_EQ(DayBookView::narrationText(en, entry(QStringLiteral(" rent "), true)), "Brought forward, not yet on a bank statement: rent");
    EXPECT_EQ(DayBookView::narrationText(en, entry(QStringLiteral("   "), true)), "Brought forward, not yet on a bank statement");
    EXPECT_EQ(DayBookView::narrationText(ar, entry(std::nullopt, true)), "مرحَّل من السنة السابقة، لم يظهر بعد في كشف البنك");
}

TEST_F(DrillViewsTest, EmptyBooksSayThereIsNothingYet) {
    auto* dayBook = host<DayBookView>(false, false, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dayBook->stateText().isEmpty(); }, 10000));
    EXPECT_EQ(dayBook->stateText(), "No posted vouchers yet");
    EXPECT_FALSE(dayBook->toolbar()->isVisible());
    auto* postings = host<LedgerVoucherListView>(true, false, cash_, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !postings->stateText().isEmpty(); }, 10000));
    EXPECT_EQ(postings->stateText(), "لا توجد قيود على هذا الحساب بعد");
    shoot(QStringLiteral("ledger_postings_empty_ar_light"));

    // Without any currency no figure can be shown.
    db().customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db().customStatement(QStringLiteral("DELETE FROM currencies"));
    auto* none = host<DayBookView>(false, true, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !none->stateText().isEmpty(); }, 10000));
    EXPECT_EQ(none->stateText(), "No currencies configured yet");
}

TEST_F(DrillViewsTest, LedgerPostingsRunFromTheOpeningBalanceAndFollowEachPosting) {
    const std::int64_t up = post(VoucherType::sales, "S-1", QDate(2025, 2, 1), {{customer_, 20000}, {sales_, -20000}});
    const std::int64_t down = post(VoucherType::receipt, "R-1", QDate(2025, 3, 1), {{cash_, 5000}, {customer_, -5000}});

    auto* view = host<LedgerVoucherListView>(false, false, customer_, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 2; }, 10000));
    EXPECT_EQ(view->rowTexts(), QStringList({"2025-02-01 | Sales | S-1 | " + money(20000) + " | " + money(120000),
                                             "2025-03-01 | Receipt | R-1 | " + money(-5000) + " | " + money(115000)}));
    // A debit takes the success colour and a credit the danger colour; the balance is not coloured.
    const AppTheme& theme = AppTheme::light();
    const auto figures = [&](int row) { return view->list()->row(row)->findChildren<FigureText*>(); };
    ASSERT_EQ(figures(0).size(), 2);
    EXPECT_EQ(figures(0)[0]->chosenColor(), theme.semantic().success);
    EXPECT_EQ(figures(1)[0]->chosenColor(), theme.semantic().danger);
    EXPECT_NE(figures(1)[1]->chosenColor(), theme.semantic().danger);
    waitForFocusOn(view->list(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(opened_, std::vector<std::int64_t>({down}));
    shootAndCheckColumns(view, QStringLiteral("ledger_postings_en_light"), 0);

    // A posting dated between the two takes its place by date, in one recompute, and the focus stays.
    const int before = view->recomputeCount();
    post(VoucherType::receipt, "R-0", QDate(2025, 2, 15), {{cash_, 1000}, {customer_, -1000}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 3; }, 10000));
    EXPECT_EQ(view->recomputeCount(), before + 1);
    EXPECT_EQ(view->rowTexts()[1], "2025-02-15 | Receipt | R-0 | " + money(-1000) + " | " + money(119000));
    EXPECT_EQ(view->rowTexts()[2], "2025-03-01 | Receipt | R-1 | " + money(-5000) + " | " + money(114000));
    EXPECT_EQ(view->list()->focusedIndex(), 1);
    Q_UNUSED(up);

    auto* arabic = host<LedgerVoucherListView>(true, true, customer_, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabic->rowTexts().size() == 3; }, 10000));
    shootAndCheckColumns(arabic, QStringLiteral("ledger_postings_ar_dark"), 0);
    shootAndCheckColumns(arabic, QStringLiteral("ledger_postings_ar_dark_narrow"), 520);
}

TEST_F(DrillViewsTest, AHiddenViewCatchesUpOnceWhenShownAndAVisibleOneOncePerCommit) {
    post(VoucherType::receipt, "R-1", QDate(2025, 3, 1), {{cash_, 5000}, {sales_, -5000}});
    QVBoxLayout* layout = prepareHost(false, false);
    auto* stack = new QStackedWidget(host_.get());
    layout->addWidget(stack);
    auto* dayBook = new DayBookView(context(), scope(), recordOpen(), stack);
    auto* postings = new LedgerVoucherListView(context(), scope(), cash_, recordOpen(), stack);
    stack->addWidget(dayBook);
    stack->addWidget(postings);
    // A view reads the books when it is first shown: the day book first, then the postings.
    stack->setCurrentWidget(dayBook);
    showHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dayBook->isLoaded(); }, 10000));
    EXPECT_EQ(postings->recomputeCount(), 0) << "a view not yet shown reads nothing";
    stack->setCurrentWidget(postings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->rowTexts().size() == 1; }, 10000));
    const int dayBookBefore = dayBook->recomputeCount();
    const int postingsBefore = postings->recomputeCount();

    // Three commits while the day book is hidden: the ledger's postings follow each one, the day book none.
    for (int i = 2; i <= 4; ++i) post(VoucherType::receipt, QStringLiteral("R-%1").arg(i), QDate(2025, 3, i), {{cash_, 100 * i}, {sales_, -100 * i}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->rowTexts().size() == 4; }, 10000));
    EXPECT_EQ(postings->recomputeCount(), postingsBefore + 3);
    EXPECT_EQ(dayBook->recomputeCount(), dayBookBefore);
    EXPECT_EQ(dayBook->rowTexts().size(), 1);

    // Shown again, it reads the books once and lists all four.
    stack->setCurrentWidget(dayBook);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dayBook->rowTexts().size() == 4; }, 10000));
    EXPECT_EQ(dayBook->recomputeCount(), dayBookBefore + 1);
}

TEST_F(DrillViewsTest, RegistersSumTheirVouchersAndAReversalLowersTheTotals) {
    const std::int64_t sale = post(VoucherType::sales, "S-1", QDate(2025, 2, 1), {{customer_, 11500}, {sales_, -11500}});
    post(VoucherType::sales, "S-2", QDate(2025, 2, 3), {{cash_, 2300}, {sales_, -2300}});
    scope().vouchers().reverseVoucher(owner_, sale, QDateTime(QDate(2025, 2, 5), QTime(0, 0)), QStringLiteral("REV-S-1"));

    auto* view = host<VoucherRegisterView>(false, false, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 3; }, 10000));
    EXPECT_TRUE(view->showsSales());
    const QStringList rows = view->rowTexts();
    EXPECT_TRUE(rows[0].startsWith("S-1 | 2025-02-01 | Customer A | ")) << rows[0].toStdString();
    EXPECT_TRUE(rows[2].startsWith("REV-S-1 | 2025-02-05 | ")) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].endsWith(" | " + money(-11500))) << rows[2].toStdString();
    EXPECT_TRUE(view->totalsText().startsWith("Total | ")) << view->totalsText().toStdString();
    EXPECT_TRUE(view->totalsText().endsWith(" | " + money(2300))) << view->totalsText().toStdString();
    const ReportTable table = view->exportTable();
    EXPECT_EQ(table.title, "Sales Register");
    EXPECT_EQ(table.periodText, "All posted vouchers");
    EXPECT_EQ(table.headers, QStringList({"Voucher No", "Date", "Party", "Taxable", "Tax", "Total"}));
    ASSERT_TRUE(table.totals.has_value());
    EXPECT_EQ(table.totals->at(0), "Total");
    EXPECT_EQ(table.totals->at(5), money(2300));
    waitForFocusOn(view->list(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(opened_, std::vector<std::int64_t>({sale}));
    shootAndCheckColumns(view, QStringLiteral("sales_register_en_light"), 0, {"Taxable", "Tax", "Total"});
    shootAndCheckColumns(view, QStringLiteral("sales_register_en_light_narrow"), 600, {"Taxable", "Tax", "Total"});
    // So low that the list scrolls: the scroll bar takes room from the rows, and the header and
    // totals leave the same room, so they still stand over and under the rows' amounts.
    shootAndCheckColumns(view, QStringLiteral("sales_register_en_light_scrolling"), 600, {"Taxable", "Tax", "Total"}, 250,
                         [&] { EXPECT_TRUE(view->list()->verticalScrollBar()->isVisible()); });

    // No purchase yet: the selector and toolbar stay over the sentence; the export has the headers
    // and a totals row of zeros.
    QTest::keyClick(view->findChild<QPushButton*>("segment-purchase"), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->stateText() == "No posted Purchase vouchers yet"; }, 10000));
    EXPECT_FALSE(view->showsSales());
    EXPECT_TRUE(view->toolbar()->isVisible());
    EXPECT_TRUE(view->exportTable().rows.empty());
    EXPECT_EQ(view->exportTable().totals, QStringList({"Total", "", "", money(0), money(0), money(0)}));

    auto* arabic = host<VoucherRegisterView>(true, true, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabic->rowTexts().size() == 3; }, 10000));
    EXPECT_EQ(arabic->exportTable().title, "سجل المبيعات");
    // The reversal's amounts are figures, drawn left to right with the minus before the number as
    // in English, not right-to-left text that puts the minus after it.
    const QList<FigureText*> reversal = arabic->list()->row(2)->findChildren<FigureText*>();
    ASSERT_EQ(reversal.size(), 3);
    EXPECT_EQ(reversal.back()->money().format(), money(-11500));
    EXPECT_TRUE(reversal.back()->displayedText().startsWith('-')) << reversal.back()->displayedText().toStdString();
    const QStringList arabicHeaders{"الخاضع للضريبة", "الضريبة", "الإجمالي"};
    shootAndCheckColumns(arabic, QStringLiteral("sales_register_ar_dark"), 0, arabicHeaders);
    shootAndCheckColumns(arabic, QStringLiteral("sales_register_ar_dark_narrow"), 600, arabicHeaders);
    shootAndCheckColumns(arabic, QStringLiteral("sales_register_ar_dark_scrolling"), 600, arabicHeaders, 250,
                         [&] { EXPECT_TRUE(arabic->list()->verticalScrollBar()->isVisible()); });
}

TEST_F(DrillViewsTest, OutstandingBillsShowWhatIsOwedOnEachSideAndOpenTheLedger) {
    post(VoucherType::sales, "S-1", QDate(2025, 6, 1), {{customer_, 115000}, {sales_, -115000}});
    const std::int64_t purchase = post(VoucherType::purchase, "B-7", QDate(2025, 1, 10), {{purchases_, 100000}, {supplier_, -100000}});
    const std::int64_t bill = db().customSelect(QStringLiteral("SELECT id FROM bill_references WHERE voucher_id = ?"), {purchase}).front().at(0).integer();
    NewVoucher payment{.voucherType = VoucherType::payment, .voucherNumber = QStringLiteral("P-1"),
                       .voucherDate = QDateTime(QDate(2025, 2, 1), QTime(9, 0)), .operatorId = owner_};
    payment.lines.push_back(VoucherLineInput{.ledgerId = supplier_, .amountMinor = 40000, .currencyId = currency_,
                                             .billAllocations = {BillAllocationInput{.billReferenceId = bill, .amountMinor = 40000}},
                                             .isNewBillReference = false});
    payment.lines.push_back(VoucherLineInput{.ledgerId = cash_, .amountMinor = -40000, .currencyId = currency_});
    scope().vouchers().postVoucher(payment);

    std::vector<std::pair<std::int64_t, QString>> openedLedgers;
    auto* view = host<OutstandingBillsView>(false, false, [&](std::int64_t id, QString name) { openedLedgers.emplace_back(id, name); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 1; }, 10000));
    // Due today from its bill date of 1 June: 14 days old.
    EXPECT_EQ(view->rowTexts(), QStringList({"Customer A | S-1 | — | 0–30 days | " + money(115000)}));
    EXPECT_EQ(view->totalsText(), "Total | " + money(115000));
    waitForFocusOn(view->list(), 0);
    key(Qt::Key_Return);
    ASSERT_EQ(openedLedgers.size(), 1u);
    EXPECT_EQ(openedLedgers[0], std::make_pair(customer_, QStringLiteral("Customer A")));
    shootAndCheckColumns(view, QStringLiteral("outstanding_receivables_en_light"), 0, {"Outstanding"});

    // The supplier's bill of 1,000.00 less 400.00 paid is owed 600.00, shown positive; over 90 days
    // old, in the danger colour.
    QTest::keyClick(view->findChild<QPushButton*>("segment-payables"), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 1 && !view->showsReceivables(); }, 10000));
    EXPECT_EQ(view->rowTexts(), QStringList({"Supplier | B-7 | — | Over 90 days | " + money(60000)}));
    const ReportTable table = view->exportTable();
    EXPECT_EQ(table.title, "Outstanding Payables");
    EXPECT_EQ(table.periodText, "As of 2025-06-15");
    EXPECT_EQ(table.headers, QStringList({"Party", "Bill Ref", "Bill Date", "Due Date", "Ageing", "Outstanding"}));
    EXPECT_EQ(table.rows, std::vector<QStringList>({{"Supplier", "B-7", "2025-01-10", "—", "Over 90 days", money(60000)}}));
    EXPECT_EQ(table.totals, QStringList({"Total", "", "", "", "", money(60000)}));
    shoot(QStringLiteral("outstanding_payables_en_light"));

    auto* arabic = host<OutstandingBillsView>(true, true, [](std::int64_t, QString) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabic->rowTexts().size() == 1; }, 10000));
    EXPECT_EQ(arabic->rowTexts().first(), "Customer A | S-1 | — | ٠–٣٠ يوماً | " + money(115000));
    shootAndCheckColumns(arabic, QStringLiteral("outstanding_receivables_ar_dark"), 0, {"المتبقي"});
    shootAndCheckColumns(arabic, QStringLiteral("outstanding_receivables_ar_dark_narrow"), 560, {"المتبقي"});
}

TEST(OutstandingBillsLabels, EachBucketHasItsLabelInBothLanguages) {
    const std::vector<std::tuple<AgeingBucket, const char*, const char*>> cases = {
        {AgeingBucket::notYetDue, "Not yet due", "لم تستحق بعد"},
        {AgeingBucket::days0to30, "0–30 days", "٠–٣٠ يوماً"},
        {AgeingBucket::days31to60, "31–60 days", "٣١–٦٠ يوماً"},
        {AgeingBucket::days61to90, "61–90 days", "٦١–٩٠ يوماً"},
        {AgeingBucket::over90days, "Over 90 days", "أكثر من ٩٠ يوماً"},
    };
    for (const auto& [bucket, english, arabic] : cases) {
        EXPECT_EQ(OutstandingBillsView::bucketLabel(AppLanguage::english, bucket), QString::fromUtf8(english));
        EXPECT_EQ(OutstandingBillsView::bucketLabel(AppLanguage::arabic, bucket), QString::fromUtf8(arabic));
    }
}

// A recompute replaces the rows of a long list whose first row holds the focus: hiding that row
// passes the focus on while the old rows are still being taken down, and the list must not build
// further rows into the set it is walking (a day book of a hundred thousand vouchers crashed here).
TEST(DrillListTest, ReplacingTheRowsOfALongFocusedListKeepsTheFocusAndEveryRow) {
    QWidget window;
    window.resize(400, 300);
    auto* list = new DrillList(&window);
    list->setGeometry(0, 0, 400, 300);
    const auto makeRow = [](int index, QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("Row %1").arg(index), parent);
        label->setProperty("rowText", label->text());
        return label;
    };
    list->setRows(5 * DrillList::kPageSize, makeRow, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->focusedIndex() == 0; }, 10000));
    for (int round = 1; round <= 3; ++round) {
        list->setRows(5 * DrillList::kPageSize + round, makeRow, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->rowCount(), 5 * DrillList::kPageSize + round);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->focusedIndex() == 0; }, 10000));
    }
}

// Rows given a key are kept when a new set shows them again, wherever they move; only new looks
// are made. Whatever is kept or made, the list shows exactly the new set, and Enter opens the row
// at its new place.
TEST(DrillListTest, RowsThatLookAsBeforeAreKeptAndOpenAtTheirNewPlace) {
    QWidget window;
    window.resize(400, 300);
    auto* list = new DrillList(&window);
    list->setGeometry(0, 0, 400, 300);
    QStringList shown;
    int made = 0;
    const auto makeRow = [&](int index, QWidget* parent) {
        ++made;
        auto* label = new QLabel(shown[index], parent);
        label->setProperty("rowText", label->text());
        return label;
    };
    std::vector<int> opened;
    const auto open = [&](int index) { opened.push_back(index); };
    const auto key = [&](int index) { return shown[index]; };
    const auto rowOf = [&](const QString& text) -> KeyboardRow* {
        const int at = int(shown.indexOf(text));
        return at < 0 ? nullptr : list->row(at);
    };

    shown = {"C", "B", "A"};
    list->setRows(int(shown.size()), makeRow, open, key);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->focusedIndex() == 0; }, 10000));
    KeyboardRow* b = rowOf("B");

    struct Case {
        const char* name;
        QStringList rows;
        int made;  // rows made anew
    };
    const Case cases[] = {
        {"one added at the top", {"D", "C", "B", "A"}, 1},
        {"one added in the middle", {"D", "C", "B2", "B", "A"}, 1},
        {"one removed and one changed", {"D", "C", "B", "A2"}, 1},
        {"the same again", {"D", "C", "B", "A2"}, 0},
        {"two that look alike", {"D", "D", "C", "B", "A2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown = c.rows;
        made = 0;
        list->setRows(int(shown.size()), makeRow, open, key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(list->rowTexts(), shown);
        EXPECT_EQ(rowOf("B"), b) << "a row that looks as before is kept";
        // The rows stand on screen in their order.
        for (int i = 1; i < list->rowCount(); ++i) EXPECT_LT(list->row(i - 1)->y(), list->row(i)->y());
        // The kept row opens at its new place.
        opened.clear();
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(opened, std::vector<int>({int(shown.indexOf("B"))}));
    }

    // Without keys every row is made again.
    made = 0;
    list->setRows(int(shown.size()), makeRow, open);
    EXPECT_EQ(made, int(shown.size()));
    EXPECT_EQ(list->rowTexts(), shown);
}

// After a posting the day book lists the new voucher in its place; the rows that show what they
// showed before stay as they are, and each row still opens its own voucher.
TEST_F(DrillViewsTest, TheDayBookFollowsAPostingKeepingTheRowsThatDidNotChange) {
    const std::int64_t march = post(VoucherType::receipt, "R-1", QDate(2025, 3, 1), {{cash_, 5000}, {sales_, -5000}});
    const std::int64_t may = post(VoucherType::payment, "P-1", QDate(2025, 5, 2), {{purchases_, 700}, {cash_, -700}});
    auto* view = host<DayBookView>(false, false, recordOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 2; }, 10000));
    waitForFocusOn(view->list(), 0);
    KeyboardRow* marchRow = view->list()->row(1);

    const std::int64_t april = post(VoucherType::journal, "J-1", QDate(2025, 4, 9), {{cash_, 300}, {sales_, -300}}, QStringLiteral("Till"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 3; }, 10000));
    EXPECT_EQ(view->rowTexts(), QStringList({"2025-05-02 | Payment | P-1 |  | " + money(700), "2025-04-09 | Journal | J-1 | Till | " + money(300),
                                             "2025-03-01 | Receipt | R-1 |  | " + money(5000)}));
    EXPECT_EQ(view->list()->row(2), marchRow) << "the unchanged row is kept, one place further down";
    // The focus stays on the first row; each row opens its own voucher.
    waitForFocusOn(view->list(), 0);
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    key(Qt::Key_End);
    key(Qt::Key_Return);
    EXPECT_EQ(opened_, std::vector<std::int64_t>({may, april, march}));
}

// The hub's header names these lists, and neither has a header row: above its rows the day book
// keeps its export toolbar alone and ledger postings nothing at all.
TEST_F(DrillViewsTest, TheDayBookAndLedgerPostingsShowNoTitleOrHeaderAboveTheirRows) {
    post(VoucherType::receipt, "R-1", QDate(2025, 3, 1), {{cash_, 50000}, {sales_, -50000}}, QStringLiteral("Walk-in sale"));
    post(VoucherType::payment, "P-1", QDate(2025, 4, 2), {{purchases_, 12500}, {cash_, -12500}});
    const auto expectOnlyRows = [](const DrillReportView* view, bool exports, const std::string& where) {
        SCOPED_TRACE(where);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view->toolbar() && view->toolbar()->isVisibleTo(view), exports);
        int inRows = 0;
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(view->window())) continue;
            if (view->list()->isAncestorOf(label)) {
                ++inRows;
                continue;
            }
            EXPECT_TRUE(exports && view->toolbar()->isAncestorOf(label)) << "shown outside the rows: " << label->text().toStdString();
        }
        EXPECT_GT(inRows, 0) << "no rows shown";
    };
    for (const bool isArabic : {false, true}) {
        const std::string language = isArabic ? "Arabic" : "English";
        auto* book = host<DayBookView>(isArabic, isArabic, recordOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return book->rowTexts().size() == 2; }, 10000));
        expectOnlyRows(book, true, "day book, " + language);
        report_checks::expectCellsStackUp(book, {"R-1", "P-1"}, "day book, " + language);

        auto* postings = host<LedgerVoucherListView>(isArabic, isArabic, cash_, recordOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return postings->rowTexts().size() == 2; }, 10000));
        expectOnlyRows(postings, false, "ledger postings, " + language);
        report_checks::expectCellsStackUp(postings, {"R-1", "P-1"}, "ledger postings, " + language);
    }
}
