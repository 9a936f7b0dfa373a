#include "data/repositories/reports_repository.h"
#include "../inventory/stock_company_fixture.h"

#include <gtest/gtest.h>

namespace {

class ReportsRepositoryTest : public ::testing::Test {
protected:
    ReportsRepositoryTest() : currency(f.db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("﷼")))) {}

    std::int64_t group(const char* name, LedgerNature nature, std::optional<std::int64_t> parent = std::nullopt, bool current = false,
                       bool cashOrBank = false) {
        auto holder = LedgerGroupsCompanion::insert(QString::fromUtf8(name), nature);
        holder.parentGroupId = parent;
        holder.isCurrent = current;
        holder.isCashOrBank = cashOrBank;
        return f.db().ledgerGroups().insert(holder);
    }

    std::int64_t ledger(const QString& name, std::int64_t groupId, std::int64_t balance) {
        auto holder = LedgersCompanion::insert(name, groupId, currency);
        holder.currentBalanceMinor = BigInt(balance);
        return f.db().ledgers().insert(holder);
    }

    StockCompanyFixture f;
    ReportsRepository reports{f.db()};
    std::int64_t currency;
};

std::vector<QString> namesOf(const std::vector<ReportLineItem>& lines) {
    std::vector<QString> names;
    for (const auto& line : lines) names.push_back(line.ledgerName);
    return names;
}

}  // namespace

TEST_F(ReportsRepositoryTest, TheTrialBalanceListsNonZeroBalancesAndAddsOpeningStockToTheDebits) {
    const auto assets = group("Assets", LedgerNature::asset);
    const auto equity = group("Equity", LedgerNature::equity);
    const auto cash = ledger(QStringLiteral("Cash"), assets, 700000);
    const auto bank = ledger(QStringLiteral("bank"), assets, -200000);
    ledger(QStringLiteral("Settled"), assets, 0);
    const auto orphan = ledger(QStringLiteral("Orphan"), 9999, 100);
    const auto capital = ledger(QStringLiteral("Capital"), equity, -1000100);
    f.item(CostingMethod::fifo, 10, 500000, f.godownA);  // opening stock 5,000.00
    f.item(CostingMethod::fifo, 0, 90000);               // a value without quantity adds nothing

    const TrialBalanceResult tb = reports.trialBalance();
    const std::vector<TrialBalanceRow> expected = {
        {capital, QStringLiteral("Capital"), QStringLiteral("Equity"), 0, 1000100},
        {cash, QStringLiteral("Cash"), QStringLiteral("Assets"), 700000, 0},
        {orphan, QStringLiteral("Orphan"), QString(), 100, 0},
        {bank, QStringLiteral("bank"), QStringLiteral("Assets"), 0, 200000},
    };
    EXPECT_EQ(tb.rows, expected);
    EXPECT_EQ(tb.openingStockMinor, 500000);
    EXPECT_EQ(tb.totalDebitMinor, 700100 + 500000);
    EXPECT_EQ(tb.totalCreditMinor, 1200100);
    EXPECT_TRUE(tb.isBalanced());
}

TEST_F(ReportsRepositoryTest, ProfitAndLossAndBalanceSheetCarryStockAndTheirSigns) {
    const auto assets = group("Assets", LedgerNature::asset);
    const auto liabilities = group("Liabilities", LedgerNature::liability);
    const auto equity = group("Equity", LedgerNature::equity);
    const auto income = group("Income", LedgerNature::income);
    const auto expenses = group("Expenses", LedgerNature::expense);
    ledger(QStringLiteral("Sales"), income, -1000);
    ledger(QStringLiteral("Returns"), income, 50);
    ledger(QStringLiteral("Purchases"), expenses, 1000);
    ledger(QStringLiteral("Rent"), expenses, 400);
    ledger(QStringLiteral("Orphan income"), 9999, -77);
    ledger(QStringLiteral("Bank"), assets, 2600);
    ledger(QStringLiteral("Overdrawn"), assets, -100);
    ledger(QStringLiteral("Supplier"), liabilities, -2500);
    ledger(QStringLiteral("Capital"), equity, -300);
    // 3 units worth 300 at the start, 10 bought at 100, 8 sold: 800 cost of sales, 500 left.
    const auto item = f.item(CostingMethod::fifo, 3, 300, f.godownA);
    f.voucher(VoucherType::purchase, StockCompanyFixture::day(2), {{item, 10, 100, f.godownA}});
    f.voucher(VoucherType::sales, StockCompanyFixture::day(3), {{item, -8, 150, f.godownA}});

    const ProfitAndLossResult pl = reports.profitAndLoss();
    EXPECT_EQ(namesOf(pl.incomeLines), (std::vector<QString>{QStringLiteral("Returns"), QStringLiteral("Sales")}));
    EXPECT_EQ(pl.incomeLines[0].amountMinor, -50) << "an income ledger with a debit balance shows negative";
    EXPECT_EQ(pl.incomeLines[1].amountMinor, 1000);
    EXPECT_EQ(namesOf(pl.expenseLines), (std::vector<QString>{QStringLiteral("Purchases"), QStringLiteral("Rent")}));
    EXPECT_EQ(pl.totalIncomeMinor, 950);
    EXPECT_EQ(pl.totalExpenseMinor, 1400 + 300 - 500);
    EXPECT_EQ(pl.profitMinor, 950 - 1200);
    EXPECT_FALSE(pl.isProfit());
    EXPECT_EQ(pl.cogsMinor, 800);
    EXPECT_EQ(pl.countLossMinor, 0);
    EXPECT_EQ(pl.absorbedMinor, 0);
    EXPECT_EQ(pl.purchasesIntoStockMinor, 1000) << "what was bought into stock";

    const BalanceSheetResult bs = reports.balanceSheet();
    EXPECT_EQ(namesOf(bs.assetLines), (std::vector<QString>{QStringLiteral("Bank"), QStringLiteral("Overdrawn")}));
    EXPECT_EQ(bs.assetLines[1].amountMinor, -100);
    ASSERT_EQ(bs.liabilityLines.size(), 1u);
    EXPECT_EQ(bs.liabilityLines[0].amountMinor, 2500);
    ASSERT_EQ(bs.equityLines.size(), 1u);
    EXPECT_EQ(bs.equityLines[0].amountMinor, 300);
    EXPECT_EQ(bs.stockInHandMinor, 500);
    EXPECT_EQ(bs.currentProfitMinor, -250);
    EXPECT_EQ(bs.totalAssetsMinor, 2500 + 500);
    EXPECT_EQ(bs.totalLiabilitiesAndEquityMinor, 2500 + 300 - 250);
}

TEST_F(ReportsRepositoryTest, RatiosAreAbsentWhereTheirDenominatorIsZeroOrNoGroupIsCurrent) {
    const auto assets = group("Assets", LedgerNature::asset);
    const auto liabilities = group("Liabilities", LedgerNature::liability);
    const auto equity = group("Equity", LedgerNature::equity);
    const auto income = group("Income", LedgerNature::income);
    ledger(QStringLiteral("Debtors"), assets, 3000);
    ledger(QStringLiteral("Creditors"), liabilities, -1500);
    ledger(QStringLiteral("Capital"), equity, -1000);

    RatioAnalysisResult r = reports.ratioAnalysis();
    EXPECT_FALSE(r.hasCurrentAssetGroups);
    EXPECT_FALSE(r.currentRatio);
    EXPECT_FALSE(r.quickRatio);
    EXPECT_FALSE(r.grossMarginPercent) << "no income";
    EXPECT_FALSE(r.netMarginPercent);
    EXPECT_DOUBLE_EQ(*r.debtToEquityRatio, 1.5);
    EXPECT_DOUBLE_EQ(*r.returnOnEquityPercent, 0.0);

    // Current groups flagged, one of them under another; income of 1,000 earned.
    f.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_current = 1 WHERE id IN (?, ?)"), {assets, liabilities});
    const auto cashGroup = group("Cash in hand", LedgerNature::asset, assets);
    ledger(QStringLiteral("Till"), cashGroup, 1000);
    ledger(QStringLiteral("Sales"), income, -1000);
    const auto item = f.item(CostingMethod::fifo, 5, 500, f.godownA);
    f.voucher(VoucherType::sales, StockCompanyFixture::day(3), {{item, -2, 150, f.godownA}});

    r = reports.ratioAnalysis();
    EXPECT_TRUE(r.hasCurrentAssetGroups);
    EXPECT_TRUE(r.hasCurrentLiabilityGroups);
    EXPECT_DOUBLE_EQ(*r.currentRatio, (4000.0 + 300.0) / 1500.0) << "closing stock counts as current";
    EXPECT_DOUBLE_EQ(*r.quickRatio, 4000.0 / 1500.0);
    // Profit: 1,000 income less (500 opening − 300 closing) = 800.
    EXPECT_DOUBLE_EQ(*r.grossMarginPercent, (1000.0 - 200.0) / 1000.0 * 100);
    EXPECT_DOUBLE_EQ(*r.netMarginPercent, 80.0);
    EXPECT_DOUBLE_EQ(*r.returnOnEquityPercent, 800.0 / 1800.0 * 100);

    f.db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = 0 WHERE name = 'Creditors'"));
    r = reports.ratioAnalysis();
    EXPECT_FALSE(r.currentRatio) << "current liabilities sum to zero";
    EXPECT_FALSE(r.quickRatio);
}

TEST_F(ReportsRepositoryTest, CashAndBankLedgersAreFoundUnderTheirGroupsAtAnyDepth) {
    EXPECT_TRUE(reports.cashOrBankLedgerIds().empty());
    const auto assets = group("Assets", LedgerNature::asset);
    const auto bankGroup = group("Bank accounts", LedgerNature::asset, assets, false, true);
    const auto local = group("Local banks", LedgerNature::asset, bankGroup);
    const auto riyadh = group("Riyadh", LedgerNature::asset, local);
    const auto deep = group("Branch accounts", LedgerNature::asset, riyadh);
    const auto top = ledger(QStringLiteral("Main bank"), bankGroup, 0);
    const auto bottom = ledger(QStringLiteral("Branch bank"), deep, 0);
    ledger(QStringLiteral("Debtors"), assets, 0);
    EXPECT_EQ(reports.cashOrBankLedgerIds(), (std::set<std::int64_t>{top, bottom}));
}
