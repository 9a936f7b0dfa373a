#include "features/dashboard/presentation/dashboard_screen.h"

#include "data/repositories/reports_repository.h"
#include "features/reports/asset_screens_fixture.h"

#include <QLabel>

namespace {

class DashboardScreenTest : public AssetScreensFixture {};

}  // namespace

TEST_F(DashboardScreenTest, AnEmptyCompanyShowsZerosAndNoActivity) {
    auto* screen = open<DashboardScreen>();
    EXPECT_EQ(screen->greeting(), "Welcome back, Owner");
    EXPECT_EQ(screen->snapshotTexts(), QStringList({"Total Assets | " + money(0) + " | As of today",
                                                    "Liabilities + Equity | " + money(0) + " | As of today",
                                                    "Net Profit | " + money(0) + " | ▲ Profit",
                                                    "Cash & Bank | " + money(0) + " | No change this month"}));
    ASSERT_NE(screen->findChild<QLabel*>("chartEmpty"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("chartEmpty")->text(), "No posted income or expense in the last 6 months.");
    EXPECT_TRUE(screen->recentTexts().isEmpty());
    shoot(QStringLiteral("dashboard_empty_en_light"));
    screen = open<DashboardScreen>(true, true);
    shoot(QStringLiteral("dashboard_empty_ar_dark"));
}

TEST_F(DashboardScreenTest, ShowsTheReportFiguresAndFollowsEachPosting) {
    // Sales in April and June, rent in May and June, and more than five vouchers in all.
    posted(QDateTime(QDate(2025, 4, 10), QTime(9, 0)), cash_, sales_, 500000);
    posted(QDateTime(QDate(2025, 5, 3), QTime(9, 0)), rent_, cash_, 120000);
    posted(QDateTime(QDate(2025, 6, 1), QTime(9, 0)), cash_, sales_, 80000);
    posted(QDateTime(QDate(2025, 6, 2), QTime(9, 0)), rent_, cash_, 30000);
    posted(QDateTime(QDate(2025, 6, 3), QTime(9, 0)), cash_, sales_, 10000);
    posted(QDateTime(QDate(2025, 6, 4), QTime(9, 0)), cash_, sales_, 20000);
    // Running balances follow the entries, as posting would leave them.
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = (SELECT COALESCE(SUM(amount_minor), 0) FROM voucher_entries "
                                        "WHERE ledger_id = ledgers.id)"));

    auto* screen = open<DashboardScreen>();
    ReportsRepository& reports = scope().reports();
    const auto expectFiguresOfTheBooks = [&] {
        const BalanceSheetResult sheet = reports.balanceSheet();
        ASSERT_TRUE(screen->figures());
        EXPECT_EQ(screen->figures()->balanceSheet.totalAssetsMinor, sheet.totalAssetsMinor);
        EXPECT_EQ(screen->figures()->balanceSheet.currentProfitMinor, sheet.currentProfitMinor);
        EXPECT_EQ(screen->snapshotTexts().value(0), "Total Assets | " + money(sheet.totalAssetsMinor.convert_to<std::int64_t>()) + " | As of today");
        EXPECT_EQ(screen->figures()->months.size(), reports.monthlyIncomeExpenseSummary().size());
    };
    expectFiguresOfTheBooks();
    EXPECT_EQ(screen->snapshotTexts().value(2), "Net Profit | " + money(460000) + " | ▲ Profit");
    // The till is not a cash-or-bank ledger, so the month's cash and bank change is none.
    EXPECT_EQ(screen->snapshotTexts().value(3), "Cash & Bank | " + money(0) + " | No change this month");
    // The largest bar is April's 5,000.00: the axis tops at 6,000 with grid lines 1,250 apart.
    ASSERT_TRUE(screen->chartAxis());
    EXPECT_DOUBLE_EQ(screen->chartAxis()->first, 6000.0);
    EXPECT_DOUBLE_EQ(screen->chartAxis()->second, 1250.0);
    EXPECT_EQ(screen->recentTexts().size(), 5);
    EXPECT_EQ(screen->recentTexts().value(0), "Journal | J-6 | 2025-06-04 | " + money(20000));
    shoot(QStringLiteral("dashboard_en_light"));

    // Any write to the books recomputes the dashboard in place.
    posted(QDateTime(QDate(2025, 6, 5), QTime(9, 0)), rent_, cash_, 7000);
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + 7000 WHERE id = ?"), {rent_});
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor - 7000 WHERE id = ?"), {cash_});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().value(0).startsWith("Journal | J-7"); }, 10000));
    expectFiguresOfTheBooks();
    EXPECT_EQ(screen->snapshotTexts().value(2), "Net Profit | " + money(453000) + " | ▲ Profit");

    screen = open<DashboardScreen>(true, false);
    shoot(QStringLiteral("dashboard_ar_light"));
    screen = open<DashboardScreen>(false, true);
    shoot(QStringLiteral("dashboard_en_dark"));
}
