/*
 * Checks the ratio, consolidated, cash and bank, and cost centre summaries as a user sees them:
 * the wording of their rows, their messages when there is nothing to add up, and the columns and
 * colours on screen. A test writes vouchers, ledgers or subsidiary companies into the books, shows
 * a view in English or Arabic, and reads back its row texts or its export table. Several views are
 * already open when the data changes, and the test then waits for them to follow. Amounts are in
 * minor units, so 50000 stands for 500.00, with debits positive and credits negative.
 */
#include "features/reports/presentation/cash_bank_summary_view.h"
#include "features/reports/presentation/consolidated_summary_view.h"
#include "features/reports/presentation/cost_centre_summary_view.h"
#include "features/reports/presentation/ratio_analysis_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "data/repositories/company_repository.h"
#include "l10n/app_localizations.h"
#include "report_layout_checks.h"
#include "report_views_fixture.h"
#include "support/visual_order.h"
#include "support/shows_whole.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Adds direct inserts for groups, ledgers and cost centres to the shared fixture. They write the
// rows as they are and post no voucher, so a caller that needs balanced books must supply both
// sides itself.
class SummaryViewsTest : public ReportViewsFixture {
protected:
    // The parent is looked up by name, and the nature is fixed as asset, so the parent should be
    // an asset group too.
    std::int64_t groupUnder(const char* name, const char* parent, bool cashOrBank) {
        auto holder = LedgerGroupsCompanion::insert(QString::fromUtf8(name), LedgerNature::asset);
        holder.parentGroupId = group(parent);
        holder.isCashOrBank = cashOrBank;
        return db().ledgerGroups().insert(holder);
    }
    // Takes the database as a parameter because a subsidiary keeps its own books, apart from the
    // ones db() returns. The balance is stored straight on the ledger, with no voucher behind it.
    static void ledgerWithBalance(AppDatabase& books, const char* name, const char* groupName, std::int64_t balance) {
        // The first row is read without a check, so the named group must already exist in those
        // books.
        const std::int64_t groupId =
            books.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {QString::fromUtf8(groupName)}).front().at(0).integer();
        auto holder = LedgersCompanion::insert(QString::fromUtf8(name), groupId, books.currencies().selectOne()->id);
        holder.currentBalanceMinor = BigInt(balance);
        books.ledgers().insert(holder);
    }
    std::int64_t costCentre(const char* name) {
        return db().costCentres().insert(CostCentresCompanion::insert(QString::fromUtf8(name)));
    }
};

}  // namespace

// The ratios' figures end by their last digit on one line, at the right of their tiles, in Arabic
// as in English.
static void expectRatiosEndOnOneLine(QWidget* view) {
    // Gives the window time to lay out and paint before it is grabbed; the check measures pixels,
    // not widget geometry.
    QTest::qWait(60);
    const QImage shown = view->window()->grab().toImage();
    std::vector<int> ends;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        // Keeps labels that are wholly a figure, such as "5.33", "-12.35%" or one with the Arabic
        // percent sign U+066A. Titles, notices and "Not available" fail the pattern, so a ratio
        // without a value does not count towards the four needed below.
        if (!label->isVisible() || !QRegularExpression(QStringLiteral("^-?[\\d.,]+[%\\x{066A}]?$")).match(label->text()).hasMatch()) continue;
        ends.push_back(report_checks::inkRange(shown, label).second);
    }
    // Too few figures would make the comparison meaningless, and with none at all minmax_element
    // would return end iterators that must not be dereferenced.
    ASSERT_GE(ends.size(), 4u);
    const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
    // One pixel of difference is allowed, since the ink of different last glyphs need not stop at
    // exactly the same place.
    EXPECT_LE(*high - *low, 1) << "the ratios end from x " << *low << " to " << *high;
}

TEST_F(SummaryViewsTest, RatiosShowTwoDecimalsAndSayWhenCurrentGroupsAreMissing) {
    const AppLocalizations english = lookupAppLocalizations(QLocale(QLocale::English));
    const AppLocalizations arabic = lookupAppLocalizations(QLocale(QLocale::Arabic));
    // The suffix is appended to the two decimals as given, and a missing value drops it: nullopt
    // with "%" gives "Not available", not "Not available%".
    EXPECT_EQ(RatioAnalysisView::ratioText(english, 1.5, ""), "1.50");
    EXPECT_EQ(RatioAnalysisView::ratioText(english, 0.5, ""), "0.50");
    EXPECT_EQ(RatioAnalysisView::ratioText(english, 40.0, "%"), "40.00%");
    EXPECT_EQ(RatioAnalysisView::ratioText(english, -12.345, "%"), "-12.35%");
    EXPECT_EQ(RatioAnalysisView::ratioText(english, std::nullopt, "%"), "Not available");
    EXPECT_EQ(RatioAnalysisView::ratioText(arabic, std::nullopt, ""), "غير متاح");

    postSmallBook();
    // The first argument of show picks Arabic and the second the dark theme, as the picture names
    // reflect.
    auto* view = show<RatioAnalysisView>(false, false);
    ASSERT_NE(view->findChild<QLabel*>("currentGroupsNotice"), nullptr);
    const QStringList rows = view->rowTexts();
    // The size is asserted before rows are indexed, because QStringList does not tolerate an index
    // out of range.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], "Current Ratio | Not available");
    EXPECT_EQ(rows[1], "Quick Ratio | Not available");
    // Sales of 500.00 with no cost of goods and a profit of 300.00.
    EXPECT_EQ(rows[3], "Gross Profit Margin | 100.00%");
    // The net margin is 300.00 of profit over 500.00 of sales, which is 60.00%.
    EXPECT_EQ(rows[4], "Net Profit Margin | 60.00%");
    shoot(QStringLiteral("ratio_analysis_en_light"));

    // With both kinds of current group: 1,600.00 of current assets over 300.00 of current liabilities.
    db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_current = 1 WHERE name IN ('Assets', 'Liabilities')"));
    // The open view has to notice the changed groups by itself. value(0) returns an empty string
    // for an empty list, so polling is harmless while the rows are being rebuilt. 1,600.00 /
    // 300.00 is 5.333, shown as 5.33.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().value(0) == "Current Ratio | 5.33"; }, 5000));
    // The quick ratio matches the current ratio because the small book holds no stock to take out
    // of the current assets.
    EXPECT_EQ(view->rowTexts().value(1), "Quick Ratio | 5.33");
    EXPECT_EQ(view->findChild<QLabel*>("currentGroupsNotice"), nullptr);
    expectRatiosEndOnOneLine(view);
    auto* arabicView = show<RatioAnalysisView>(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabicView->rowTexts().value(0).endsWith(QStringLiteral("5.33")); }, 5000));
    expectRatiosEndOnOneLine(arabicView);
    shoot(QStringLiteral("ratio_analysis_ar_dark"));
}

TEST_F(SummaryViewsTest, ConsolidatedSummaryAddsSubsidiariesAndNamesThoseLeftOut) {
    // Trailing zeros go, and the decimal point with them when nothing follows it: 4.0 becomes "4".
    // A longer fraction is rounded, 0.2666667 to "0.266667".
    EXPECT_EQ(ConsolidatedSummaryView::rateText(1.5), "1.5");
    EXPECT_EQ(ConsolidatedSummaryView::rateText(3.7512), "3.7512");
    EXPECT_EQ(ConsolidatedSummaryView::rateText(4.0), "4");
    EXPECT_EQ(ConsolidatedSummaryView::rateText(0.2666667), "0.266667");

    auto* view = show<ConsolidatedSummaryView>(false, false);
    EXPECT_EQ(view->centredText(),
              "This company has no subsidiaries. When a new company is created with this one as its parent, it is included here.");

    postSmallBook();
    // The company opened by the fixture becomes the parent of those created below; the optional is
    // read without a check, so a company must be open.
    const std::int64_t parent = *scope().state().companyId;
    const QDateTime first(QDate(2025, 1, 1), QTime(0, 0)), last(QDate(2025, 12, 31), QTime(0, 0));
    {
        // A riyal subsidiary holding 500.00 in cash against its capital, and a dollar one
        // for which this company has no rate.
        CreatedCompany branch = context().companies().createCompany("Branch Co", "SAR", "SAR", first, last, parent);
        // The two balances cancel out, 500.00 debit against 500.00 credit, so the subsidiary adds
        // the same amount to assets and to equity and leaves the combined sides equal.
        ledgerWithBalance(*branch.database, "Branch cash", "Assets", 50000);
        ledgerWithBalance(*branch.database, "Branch capital", "Equity", -50000);
        // The returned handle is dropped at once: this company is expected to be left out, so it
        // needs no balances.
        context().companies().createCompany("Dollar Co", "USD", "$", first, last, parent);
    }
    view = show<ConsolidatedSummaryView>(false, false);
    const QStringList rows = view->rowTexts();
    // Two sentences come first, then six lines of figures. The fixed indexes below depend on both
    // sentences being present.
    ASSERT_EQ(rows.size(), 8) << rows.join('\n').toStdString();
    // The count is 2 although three companies exist, because the one without a rate is named in
    // the next row instead.
    EXPECT_EQ(rows[0], "Totals across 2 companies: this one and its subsidiaries. Each company's own statements are added together; "
                       "nothing is eliminated between them.");
    EXPECT_EQ(rows[1], "Not included, because this company has no exchange rate for their currency on or before 2025-06-15: Dollar Co. "
                       "Record that currency's rate in this company to include them.");
    // 1,600.00 of this company's assets plus the 500.00 of branch cash make 2,100.00.
    EXPECT_EQ(rows[2], "Total Assets | " + money(210000));
    EXPECT_EQ(rows[3], "Stock-in-Hand | " + money(0));
    EXPECT_EQ(rows[4], "Total Liabilities & Equity | " + money(210000));
    // The branch has no income or expenses, so the next three lines are this company's own: 500.00
    // less 200.00 leaves 300.00.
    EXPECT_EQ(rows[5], "Total Income | " + money(50000));
    EXPECT_EQ(rows[6], "Total Expenses | " + money(20000));
    EXPECT_EQ(rows[7], "Net Profit | " + money(30000));
    shoot(QStringLiteral("consolidated_summary_en_light"));
    view = show<ConsolidatedSummaryView>(true, true);
    shoot(QStringLiteral("consolidated_summary_ar_dark"));
    // The day in the Arabic sentence reads from year to day.
    const QStringList arabic = view->rowTexts();
    // The row is found by its opening words rather than its place, and the assertion below keeps
    // the iterator from being dereferenced when no row matches.
    const auto left = std::find_if(arabic.begin(), arabic.end(), [](const QString& row) { return row.startsWith(QStringLiteral("غير مدرجة")); });
    ASSERT_NE(left, arabic.end()) << arabic.join('\n').toStdString();
    // U+2066 and U+2069 open and close a left-to-right isolate. They are invisible, so they are
    // removed from a copy to compare the wording, while the row itself keeps them for the check of
    // the painted order.
    EXPECT_EQ(QString(*left).remove(QChar(0x2066)).remove(QChar(0x2069)),
              QStringLiteral("غير مدرجة، لأنه لا يوجد في هذه الشركة سعر صرف لعملتها في 2025-06-15 أو قبله: Dollar Co. سجّل سعر تلك العملة في هذه الشركة لإدراجها."));
    EXPECT_EQ(readsLeftToRightInRtl(*left, QStringLiteral("2025-06-15"), view->font()), true) << left->toStdString();
}

// Two subsidiaries named in Arabic that are left out: the English sentence lists them in their
// order, the first on the left, and keeps its date and its words around them.
TEST_F(SummaryViewsTest, ArabicSubsidiariesLeftOutKeepTheirOrderInTheEnglishSentence) {
    const std::int64_t parent = *scope().state().companyId;
    const QDateTime first(QDate(2025, 1, 1), QTime(0, 0)), last(QDate(2025, 12, 31), QTime(0, 0));
    const QString dollar = QStringLiteral("شركة الدولار");
    const QString euro = QStringLiteral("مؤسسة اليورو");
    // Neither currency has a rate in the parent, so both companies end up in the sentence, in the
    // order they were created.
    context().companies().createCompany(dollar, "USD", "$", first, last, parent);
    context().companies().createCompany(euro, "EUR", "€", first, last, parent);
    auto* view = show<ConsolidatedSummaryView>(false, false);
    const QStringList rows = view->rowTexts();
    const auto left = std::find_if(rows.begin(), rows.end(), [](const QString& row) { return row.startsWith(QStringLiteral("Not included")); });
    ASSERT_NE(left, rows.end()) << rows.join('\n').toStdString();
    QString shown = *left;
    // U+2068 isolates a name in the direction of its own first strong letter, so it suits Arabic
    // and Latin names alike. Without isolates, two Arabic names parted by a comma would join into
    // one right-to-left run, and the second would stand to the left of the first.
    shown.remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_EQ(shown, "Not included, because this company has no exchange rate for their currency on or before 2025-06-15: " + dollar + ", " + euro +
                         ". Record that currency's rate in this company to include them.");
    // The pieces are listed as the eye should meet them from left to right. Comparing neighbours,
    // three pairs in each direction, is enough to fix the whole order.
    const QStringList pieces{QStringLiteral("2025-06-15"), dollar, euro, QStringLiteral("Record")};
    // The automatic direction is tried as well, because a label may take its base direction from
    // the text; this sentence starts with a Latin letter and so must still run left to right.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            EXPECT_TRUE(standsLeftOf(*left, pieces[i - 1], pieces[i], view->font(), direction))
                << pieces[i - 1].toStdString() << " before " << pieces[i].toStdString() << " in " << left->toStdString();
        }
    }
}

TEST_F(SummaryViewsTest, CashBankSummaryCoversTheFlaggedGroupsWithTotalsAndExport) {
    postSmallBook();
    auto* view = show<CashBankSummaryView>(false, false);
    // The till already has postings here. The message appears because no group carries the flag,
    // not because the books are empty.
    EXPECT_EQ(view->centredText(), "No ledger group is flagged \"Cash or bank\" yet. Open Ledgers, select the group your cash/bank ledgers "
                                   "live under, and tick \"Cash or bank\" on it.");
    EXPECT_TRUE(view->findChildren<ReportExportToolbar*>().isEmpty());
    shoot(QStringLiteral("cash_bank_summary_empty_en_light"));
    EXPECT_TRUE(readsInAComfortableWidth(view->findChild<QLabel*>(QStringLiteral("centredText"))));

    // The till moves under a flagged group below Assets: received 1,800.00, paid 200.00.
    const std::int64_t cashGroup = groupUnder("Cash-in-hand", "Assets", true);
    db().customStatement(QStringLiteral("UPDATE ledgers SET group_id = ? WHERE id = ?"), {cashGroup, cash_});
    // Two rows are one ledger and the total line; the view stays open and must pick up the moved
    // ledger.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 2; }, 5000));
    // Closing is opening plus received less paid: 0 + 1,800.00 - 200.00 = 1,600.00. With a single
    // ledger the total repeats its figures.
    EXPECT_EQ(view->rowTexts(), QStringList({"Till | " + money(0) + " | " + money(180000) + " | " + money(20000) + " | " + money(160000),
                                             "Total | " + money(0) + " | " + money(180000) + " | " + money(20000) + " | " + money(160000)}));
    const ReportTable table = view->exportTable();
    EXPECT_EQ(table.title, "Cash & Bank Summary");
    EXPECT_EQ(table.periodText, "All time");
    EXPECT_EQ(table.headers, QStringList({"Ledger", "Opening", "Received", "Paid", "Closing"}));
    // The export keeps the total apart from its rows, so one row is expected here although
    // rowTexts gives two.
    EXPECT_EQ(table.rows, (std::vector<QStringList>{{"Till", money(0), money(180000), money(20000), money(160000)}}));
    EXPECT_EQ(table.totals, QStringList({"Total", money(0), money(180000), money(20000), money(160000)}));
    shoot(QStringLiteral("cash_bank_summary_en_light"));
    view = show<CashBankSummaryView>(true, true);
    EXPECT_EQ(view->exportTable().periodText, "كل الفترات");
    shoot(QStringLiteral("cash_bank_summary_ar_dark"));
}

TEST_F(SummaryViewsTest, CostCentreSummaryShowsDebitCreditAndASignedNet) {
    auto* view = show<CostCentreSummaryView>(false, false);
    EXPECT_EQ(view->centredText(), "No voucher line has been tagged with a cost centre yet — pick one on a voucher entry line's \"Cost "
                                   "centre\" field to start seeing totals here.");
    EXPECT_TRUE(view->findChildren<ReportExportToolbar*>().isEmpty());

    // Branch A: rent of 200.00 on both lines; Branch B: only the credit of a 500.00 sale.
    const std::int64_t a = costCentre("Branch A"), b = costCentre("Branch B");
    // The same 200.00 is debited to rent and credited to cash, and with both lines tagged the
    // centre nets to zero.
    post(rent_, cash_, 20000, a);
    // Built by hand because post tags both lines. Here the cash line has no centre, so Branch B
    // sees the 500.00 credit without its debit.
    scope().vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::journal, .voucherNumber = QStringLiteral("JV-B"), .voucherDate = QDateTime(QDate(2025, 6, 11), QTime(9, 0)),
        .lines = {VoucherLineInput{.ledgerId = cash_, .amountMinor = 50000, .currencyId = currency_},
                  VoucherLineInput{.ledgerId = sales_, .amountMinor = -50000, .currencyId = currency_, .lineOrder = 1, .costCentreId = b}},
        .operatorId = owner_, .acknowledgeDuplicateWarning = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowTexts().size() == 2; }, 5000));
    // Net is debit less credit, so Branch B comes to 0 - 500.00 = -500.00.
    EXPECT_EQ(view->rowTexts(), QStringList({"Branch A | " + money(20000) + " | " + money(20000) + " | " + money(0),
                                             "Branch B | " + money(0) + " | " + money(50000) + " | " + money(-50000)}));
    // The negative net is drawn in the danger colour; zero is not coloured.
    const QList<FigureText*> figures = view->findChildren<FigureText*>();
    // Two rows of debit, credit and net give six figures, which makes index 5 the net of Branch B.
    ASSERT_EQ(figures.size(), 6);
    EXPECT_EQ(figures[5]->chosenColor(), AppTheme::light().semantic().danger);
    const ReportTable table = view->exportTable();
    EXPECT_EQ(table.title, "Cost Centre Summary");
    EXPECT_EQ(table.periodText, "All time");
    EXPECT_EQ(table.headers, QStringList({"Cost Centre", "Debit", "Credit", "Net"}));
    EXPECT_EQ(table.rows.back(), QStringList({"Branch B", money(0), money(50000), money(-50000)}));
    // An absent total is checked through the optional itself, which differs from a total row with
    // empty cells.
    EXPECT_FALSE(table.totals.has_value());
    shoot(QStringLiteral("cost_centre_summary_en_light"));
    show<CostCentreSummaryView>(true, true);
    shoot(QStringLiteral("cost_centre_summary_ar_dark"));
}

TEST_F(SummaryViewsTest, SummariesKeepTheirHeadersAndTotalsOnTheirColumns) {
    // The till under a flagged group; capital paid in and rent paid out, both tagged with a centre.
    const std::int64_t cashGroup = groupUnder("Cash-in-hand", "Assets", true);
    db().customStatement(QStringLiteral("UPDATE ledgers SET group_id = ? WHERE id = ?"), {cashGroup, cash_});
    const std::int64_t centre = costCentre("Branch A");
    post(cash_, capital_, 100000, centre);
    post(rent_, cash_, 20000, centre);
    // One flag drives both language and theme, so the passes are English in light and Arabic in
    // dark.
    for (const bool isArabic : {false, true}) {
        const std::string language = isArabic ? "Arabic" : "English";
        auto* cash = show<CashBankSummaryView>(isArabic, isArabic);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cash->rowTexts().size() == 2; }, 5000));
        const QString total = isArabic ? QStringLiteral("الإجمالي") : QStringLiteral("Total");
        // The texts passed pick out the header, the ledger's row and the total line, whose cells
        // are then compared column by column.
        report_checks::expectCellsStackUp(cash, {isArabic ? "الحساب" : "Ledger", "Till", total}, "cash and bank, " + language);
        // The totals are set like the rows, in weight 600, not in a larger figure.
        const QList<FigureText*> rowFigures = report_checks::lineHolding(cash, "Till")->findChildren<FigureText*>();
        const QList<FigureText*> totalFigures = report_checks::lineHolding(cash, total)->findChildren<FigureText*>();
        // Opening, received, paid and closing. The counts are asserted first because front() below
        // needs a figure to be there.
        ASSERT_EQ(rowFigures.size(), 4);
        ASSERT_EQ(totalFigures.size(), 4);
        for (const FigureText* figure : totalFigures) {
            EXPECT_EQ(figure->baseStyle().size, rowFigures.front()->baseStyle().size) << language;
            EXPECT_EQ(figure->baseStyle().weight, 600) << language;
            EXPECT_EQ(figure->height(), rowFigures.front()->height()) << language;
        }

        auto* centres = show<CostCentreSummaryView>(isArabic, isArabic);
        ASSERT_TRUE(QTest::qWaitFor([&] { return centres->rowTexts().size() == 1; }, 5000));
        report_checks::expectCellsStackUp(centres, {isArabic ? "مركز التكلفة" : "Cost Centre", "Branch A"}, "cost centres, " + language);
    }
    // More centres than the window holds: the list scrolls, and the header leaves the scroll bar's
    // room beside the rows in both directions.
    for (int i = 1; i <= 30; ++i) post(rent_, cash_, 100 * i, costCentre(QStringLiteral("Branch %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData()));
    for (const bool isArabic : {false, true}) {
        auto* centres = show<CostCentreSummaryView>(isArabic, isArabic);
        // Branch A from before and the thirty new centres make 31 rows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return centres->rowTexts().size() == 31; }, 5000));
        // Waiting for a visible scroll bar matters: without one the rows would have their full
        // width, and the column check below would pass without testing the room kept beside them.
        const auto scrolls = [centres] {
            const QList<QScrollArea*> areas = centres->findChildren<QScrollArea*>();
            return std::any_of(areas.begin(), areas.end(), [](const QScrollArea* area) { return area->verticalScrollBar()->isVisible(); });
        };
        ASSERT_TRUE(QTest::qWaitFor(scrolls, 2000)) << "the list does not scroll";
        report_checks::expectCellsStackUp(centres, {isArabic ? "مركز التكلفة" : "Cost Centre", "Branch 01", "Branch 02"},
                                          std::string("a scrolling list of cost centres, ") + (isArabic ? "Arabic" : "English"));
    }
}
