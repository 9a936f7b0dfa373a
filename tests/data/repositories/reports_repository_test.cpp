/*
 * Checks the report queries against a company database filled by hand. Ledger balances are written
 * straight into the ledgers as signed minor units, debit positive and credit negative, while stock
 * comes from opening figures on the items and from vouchers with inventory lines. As the two sides
 * are set independently, the books of a test need not balance, and a ledger may even name a group
 * that does not exist. The reports read the database anew on each call, so a test can change rows
 * and ask the same repository again.
 */
#include "data/repositories/reports_repository.h"
#include "../inventory/stock_company_fixture.h"

#include <gtest/gtest.h>

namespace {

// Groups are built from the top down, since a child needs the id of its parent, and ledgers are
// then hung on them. The helpers return the new row ids for that purpose.
class ReportsRepositoryTest : public ::testing::Test {
protected:
    ReportsRepositoryTest() : currency(f.db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("﷼")))) {}

    // The two flags are stored on this row alone and are not copied from the parent, so a test can
    // leave a child unflagged and see whether a report looks up the tree.
    std::int64_t group(const char* name, LedgerNature nature, std::optional<std::int64_t> parent = std::nullopt, bool current = false,
                       bool cashOrBank = false) {
        auto holder = LedgerGroupsCompanion::insert(QString::fromUtf8(name), nature);
        holder.parentGroupId = parent;
        holder.isCurrent = current;
        holder.isCashOrBank = cashOrBank;
        return f.db().ledgerGroups().insert(holder);
    }

    // Only the running balance is set, with no voucher behind it. The group id is passed on
    // unchecked, which lets tests use 9999 for a group that does not exist.
    std::int64_t ledger(const QString& name, std::int64_t groupId, std::int64_t balance) {
        auto holder = LedgersCompanion::insert(name, groupId, currency);
        holder.currentBalanceMinor = BigInt(balance);
        return f.db().ledgers().insert(holder);
    }

    // Must stay the first member: reports and currency are both initialised from its database, and
    // members are built in the order of declaration, whatever the constructor's initialiser list
    // says.
    StockCompanyFixture f;
    ReportsRepository reports{f.db()};
    std::int64_t currency;
};

// Keeps the order of the report, so comparing the result checks the sorting and the absence of
// unwanted ledgers at once.
std::vector<QString> namesOf(const std::vector<ReportLineItem>& lines) {
    std::vector<QString> names;
    for (const auto& line : lines) names.push_back(line.ledgerName);
    return names;
}

}  // namespace

// Opening stock has no ledger of its own, so it is added to the debit total only. Without it the
// debits would come to 700,100 against credits of 1,200,100.
TEST_F(ReportsRepositoryTest, TheTrialBalanceListsNonZeroBalancesAndAddsOpeningStockToTheDebits) {
    const auto assets = group("Assets", LedgerNature::asset);
    const auto equity = group("Equity", LedgerNature::equity);
    const auto cash = ledger(QStringLiteral("Cash"), assets, 700000);
    // An asset ledger with a negative balance goes to the credit column as a positive 200,000: the
    // sign picks the column, not the nature of the group.
    const auto bank = ledger(QStringLiteral("bank"), assets, -200000);
    ledger(QStringLiteral("Settled"), assets, 0);
    // Has no group to take a name from, yet must be listed, or its 100 would be missing from the
    // debits and the totals would not meet.
    const auto orphan = ledger(QStringLiteral("Orphan"), 9999, 100);
    const auto capital = ledger(QStringLiteral("Capital"), equity, -1000100);
    f.item(CostingMethod::fifo, 10, 500000, f.godownA);  // opening stock 5,000.00
    f.item(CostingMethod::fifo, 0, 90000);               // a value without quantity adds nothing

    const TrialBalanceResult tb = reports.trialBalance();
    // Sorted by name with upper case first, hence "bank" after "Orphan". "Settled" is left out
    // because its balance is zero.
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

// Credit balances turn positive for income, liabilities and equity, while assets and expenses keep
// their sign. Stock enters both statements from the valuation of the items, not from a ledger.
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
    // Without a group there is no nature, so neither statement takes this ledger. Counted as
    // income it would raise the total from 950 to 1,027.
    ledger(QStringLiteral("Orphan income"), 9999, -77);
    ledger(QStringLiteral("Bank"), assets, 2600);
    ledger(QStringLiteral("Overdrawn"), assets, -100);
    ledger(QStringLiteral("Supplier"), liabilities, -2500);
    ledger(QStringLiteral("Capital"), equity, -300);
    // 3 units worth 300 at the start, 10 bought at 100, 8 sold: 800 cost of sales, 500 left.
    const auto item = f.item(CostingMethod::fifo, 3, 300, f.godownA);
    f.voucher(VoucherType::purchase, StockCompanyFixture::day(2), {{item, 10, 100, f.godownA}});
    // The rate of 150 is the selling price and has no part in the cost: the eight units leave at
    // the 100 each that they came in at.
    f.voucher(VoucherType::sales, StockCompanyFixture::day(3), {{item, -8, 150, f.godownA}});

    const ProfitAndLossResult pl = reports.profitAndLoss();
    EXPECT_EQ(namesOf(pl.incomeLines), (std::vector<QString>{QStringLiteral("Returns"), QStringLiteral("Sales")}));
    EXPECT_EQ(pl.incomeLines[0].amountMinor, -50) << "an income ledger with a debit balance shows negative";
    EXPECT_EQ(pl.incomeLines[1].amountMinor, 1000);
    EXPECT_EQ(namesOf(pl.expenseLines), (std::vector<QString>{QStringLiteral("Purchases"), QStringLiteral("Rent")}));
    EXPECT_EQ(pl.totalIncomeMinor, 950);
    // Opening stock is added to the expense ledgers and closing stock taken off: 1,400 + 300 - 500
    // = 1,200.
    EXPECT_EQ(pl.totalExpenseMinor, 1400 + 300 - 500);
    EXPECT_EQ(pl.profitMinor, 950 - 1200);
    EXPECT_FALSE(pl.isProfit());
    // Opening 300 plus 1,000 bought less 500 left. It is reported beside the totals and is not
    // added to the expenses a second time.
    EXPECT_EQ(pl.cogsMinor, 800);
    EXPECT_EQ(pl.countLossMinor, 0);
    EXPECT_EQ(pl.absorbedMinor, 0);
    EXPECT_EQ(pl.purchasesIntoStockMinor, 1000) << "what was bought into stock";

    const BalanceSheetResult bs = reports.balanceSheet();
    // The overdrawn account stays among the assets as a negative line and lowers their total to
    // 2,500; it is not moved to the liabilities.
    EXPECT_EQ(namesOf(bs.assetLines), (std::vector<QString>{QStringLiteral("Bank"), QStringLiteral("Overdrawn")}));
    EXPECT_EQ(bs.assetLines[1].amountMinor, -100);
    // The size is asserted, not just expected, because the next line indexes the vector.
    ASSERT_EQ(bs.liabilityLines.size(), 1u);
    EXPECT_EQ(bs.liabilityLines[0].amountMinor, 2500);
    ASSERT_EQ(bs.equityLines.size(), 1u);
    EXPECT_EQ(bs.equityLines[0].amountMinor, 300);
    EXPECT_EQ(bs.stockInHandMinor, 500);
    EXPECT_EQ(bs.currentProfitMinor, -250);
    // The two sides differ here, 3,000 against 2,550, because the hand-set balances do not net to
    // zero. The grouped ledgers sum to 150 and the opening stock adds 300, which gives the gap of
    // 450.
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
    // With no profit yet, equity is the capital alone: 1,500 / 1,000.
    EXPECT_DOUBLE_EQ(*r.debtToEquityRatio, 1.5);
    EXPECT_DOUBLE_EQ(*r.returnOnEquityPercent, 0.0);

    // Current groups flagged, one of them under another; income of 1,000 earned.
    f.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_current = 1 WHERE id IN (?, ?)"), {assets, liabilities});
    // Added after the update and not flagged itself, so its ledger can count as current only
    // through the parent group.
    const auto cashGroup = group("Cash in hand", LedgerNature::asset, assets);
    ledger(QStringLiteral("Till"), cashGroup, 1000);
    ledger(QStringLiteral("Sales"), income, -1000);
    // Five units worth 500, of which two are sold: the cost of sales is 200 and 300 remains in
    // stock.
    const auto item = f.item(CostingMethod::fifo, 5, 500, f.godownA);
    f.voucher(VoucherType::sales, StockCompanyFixture::day(3), {{item, -2, 150, f.godownA}});

    r = reports.ratioAnalysis();
    EXPECT_TRUE(r.hasCurrentAssetGroups);
    EXPECT_TRUE(r.hasCurrentLiabilityGroups);
    EXPECT_DOUBLE_EQ(*r.currentRatio, (4000.0 + 300.0) / 1500.0) << "closing stock counts as current";
    // Same assets as above, debtors 3,000 and till 1,000, but without the stock.
    EXPECT_DOUBLE_EQ(*r.quickRatio, 4000.0 / 1500.0);
    // Profit: 1,000 income less (500 opening − 300 closing) = 800.
    EXPECT_DOUBLE_EQ(*r.grossMarginPercent, (1000.0 - 200.0) / 1000.0 * 100);
    // Equal to the gross margin only because there are no expense ledgers: the net figure
    // subtracts opening less closing stock, which is the same 200 as the cost of sales.
    EXPECT_DOUBLE_EQ(*r.netMarginPercent, 80.0);
    // Equity includes the profit of the period: capital 1,000 + 800 = 1,800.
    EXPECT_DOUBLE_EQ(*r.returnOnEquityPercent, 800.0 / 1800.0 * 100);

    // The group stays flagged as current, so this isolates the zero denominator from the case of
    // no flagged group.
    f.db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = 0 WHERE name = 'Creditors'"));
    r = reports.ratioAnalysis();
    EXPECT_FALSE(r.currentRatio) << "current liabilities sum to zero";
    EXPECT_FALSE(r.quickRatio);
}

// Only "Bank accounts" carries the flag. "Branch accounts" lies three levels below it and must
// still be reached, while "Debtors" sits on the unflagged parent and must not. The zero balances
// show that the lookup does not depend on the amount.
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

TEST_F(ReportsRepositoryTest, TheStockSummaryValuesEveryItemByNameWithATruncatedAverageRate) {
    const auto bought = f.item(CostingMethod::fifo, 12, 100000, f.godownA);  // "Item 1"
    const auto idle = f.item(CostingMethod::fifo);                            // "Item 2"
    f.voucher(VoucherType::sales, StockCompanyFixture::day(1), {{bought, -2, 9000, f.godownA}});
    f.db().customStatement(QStringLiteral("UPDATE stock_items SET name = 'apple' WHERE id = ?"), {idle});

    const auto rows = reports.stockSummary();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].itemName, QStringLiteral("Item 1")) << "upper case sorts before lower case";
    EXPECT_EQ(rows[0].unitSymbol, QStringLiteral("pc"));
    EXPECT_EQ(rows[0].quantityMinor, 10);
    // 12 units worth 1,000.00: four at 8334 come first, then eight at 8333; two of the first were sold.
    EXPECT_EQ(rows[0].valueMinor, 100000 - 2 * 8334);
    EXPECT_EQ(rows[0].averageRateMinor(), 8333) << "83,332 over 10 units";
    // An item without stock still gets a row, and its rate is 0 because there is no quantity to
    // divide by.
    EXPECT_EQ(rows[1], (StockSummaryRow{QStringLiteral("apple"), QStringLiteral("pc"), 0, 0}));
    EXPECT_EQ(rows[1].averageRateMinor(), 0);
    EXPECT_EQ((StockSummaryRow{QString(), QString(), 12, 100000}).averageRateMinor(), 8333);
    // 100 / -3 is -33.33; rounding down would give -34.
    EXPECT_EQ((StockSummaryRow{QString(), QString(), -3, 100}).averageRateMinor(), -33) << "truncated toward zero";
}

TEST_F(ReportsRepositoryTest, StockAgeingAndBatchExpiryAgeRemainingLayersFromNow) {
    const QDateTime now(QDate(2025, 5, 10), QTime(10, 0));
    // The clock is fixed at 10:00 while every layer and expiry date is at midnight, so the part
    // days matter in the results below.
    ReportsRepository onTenthOfMay(f.db(), [now] { return now; });
    const auto at = [](int month, int day) { return QDateTime(QDate(2025, month, day), QTime(0, 0)); };
    const auto milk = f.item(CostingMethod::fifo);
    const auto rice = f.item(CostingMethod::fifo);
    const auto sugar = f.item(CostingMethod::weightedAverage);
    f.db().customStatement(QStringLiteral("UPDATE stock_items SET maintain_batches = 1 WHERE id IN (?, ?)"), {milk, sugar});
    // Creates the voucher without lines and then inserts the line itself, so that batch and expiry
    // can be set on it.
    const auto receive = [&](std::int64_t item, const QDateTime& date, std::int64_t quantity, std::optional<QString> batch,
                             std::optional<QDateTime> expiry) {
        const auto voucher = f.voucher(VoucherType::purchase, date, {});
        auto line = VoucherInventoryLinesCompanion::insert(voucher, item, f.godownA, quantity, 10, quantity * 10);
        line.batchNumber = batch;
        line.expiryDate = expiry;
        f.db().voucherInventoryLines().insert(line);
    };
    // The receipts are entered out of date order on purpose of the sale below: the layer of 2
    // January is entered last but is the oldest by date, and so the one used up.
    receive(milk, at(4, 9), 5, QStringLiteral("B1"), at(5, 15));
    receive(milk, at(4, 10), 3, QStringLiteral("B2"), at(5, 10));
    receive(milk, at(3, 1), 2, QStringLiteral("B0"), at(5, 8));
    receive(milk, at(1, 2), 1, std::nullopt, std::nullopt);
    f.voucher(VoucherType::sales, at(5, 1), {{milk, -1, 10, f.godownA}});  // uses up the oldest layer
    receive(rice, at(3, 1), 4, QStringLiteral("R1"), at(6, 1));             // not batch-tracked
    receive(sugar, at(4, 1), 6, QStringLiteral("S1"), at(6, 3));            // weighted average holds no layers
    f.db().customStatement(QStringLiteral("UPDATE stock_items SET opening_qty_minor = 2, opening_value_minor = 50 WHERE id = ?"), {rice});

    const std::vector<StockAgeingRow> ageing = onTenthOfMay.stockAgeing();
    // On 10 May the layer of 10 April is 30 days old and that of 9 April 31, which puts them on
    // either side of the first bucket's edge; 1 March is 70 days back. Rows run by item name, then
    // by date. Opening stock carries the epoch as its date and so lands in the oldest bucket.
    const std::vector<StockAgeingRow> expectedAgeing = {
        {QStringLiteral("Item 1"), at(3, 1), 2, 20, StockAgeingBucket::days61to90},
        {QStringLiteral("Item 1"), at(4, 9), 5, 50, StockAgeingBucket::days31to60},
        {QStringLiteral("Item 1"), at(4, 10), 3, 30, StockAgeingBucket::days0to30},
        {QStringLiteral("Item 2"), QDateTime::fromMSecsSinceEpoch(0), 2, 50, StockAgeingBucket::over90days},
        {QStringLiteral("Item 2"), at(3, 1), 4, 40, StockAgeingBucket::days61to90},
    };
    EXPECT_EQ(ageing, expectedAgeing);
    EXPECT_TRUE(ageing[3].isOpeningBalance());
    EXPECT_FALSE(ageing[4].isOpeningBalance());

    const std::vector<BatchExpiryRow> expiry = onTenthOfMay.batchExpiryReport();
    // Days left are whole days from 10:00, cut toward zero: B1 has 4 days and 14 hours and shows
    // 4, B2 expired ten hours ago and shows 0, B0 is 2 days and 10 hours over and shows -2. The
    // soonest expiry comes first.
    const std::vector<BatchExpiryRow> expectedExpiry = {
        {QStringLiteral("Item 1"), QStringLiteral("B0"), at(5, 8), 2, 20, -2},
        {QStringLiteral("Item 1"), QStringLiteral("B2"), at(5, 10), 3, 30, 0},
        {QStringLiteral("Item 1"), QStringLiteral("B1"), at(5, 15), 5, 50, 4},
    };
    EXPECT_EQ(expiry, expectedExpiry);
}

TEST_F(ReportsRepositoryTest, VoucherLookupsFindTheVoucherItsReversalAndItsLines) {
    const auto ledgerGroup = group("Assets", LedgerNature::asset);
    const auto cash = ledger(QStringLiteral("Cash"), ledgerGroup, 0);
    const auto original = f.voucher(VoucherType::journal, StockCompanyFixture::day(1), {});
    const auto untouched = f.voucher(VoucherType::journal, StockCompanyFixture::day(1), {}, VoucherStatus::draft);
    // The link is held by the reversing voucher and points back to the original, so reversalOf has
    // to search for the row that names the given id.
    auto reversal = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("R"), StockCompanyFixture::day(2), VoucherStatus::posted);
    reversal.reversalOfVoucherId = original;
    const auto reversalId = f.db().vouchers().insert(reversal);
    f.db().voucherEntries().insert(VoucherEntriesCompanion::insert(untouched, cash, 5, currency));
    f.db().voucherEntries().insert(VoucherEntriesCompanion::insert(untouched, cash, -5, currency));

    EXPECT_EQ(reports.voucherById(original).id, original);
    // An unknown id throws here, whereas a voucher without a reversal gives an empty optional
    // below.
    EXPECT_THROW(reports.voucherById(987654), MissingRowException);
    ASSERT_TRUE(reports.reversalOf(original));
    EXPECT_EQ(reports.reversalOf(original)->id, reversalId);
    EXPECT_FALSE(reports.reversalOf(untouched));
    EXPECT_EQ(reports.voucherLines(untouched).size(), 2u) << "lines of a draft are read too";
    EXPECT_TRUE(reports.voucherLines(original).empty());
}
