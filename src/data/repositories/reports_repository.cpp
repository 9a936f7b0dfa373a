/*
 * Builds the trial balance, profit and loss, balance sheet and ratios from the ledgers' running
 * balances and the stock totals. A balance above zero is a debit and one below zero a credit, so
 * income, liability and equity figures are negated to read as positive amounts. The nature of a
 * ledger's group decides where its balance goes. Closing stock comes from the stock totals and
 * opening stock from the stock items, and both enter the profit, which the balance sheet and the
 * ratios take from the same calculation as the profit and loss.
 */
#include "data/repositories/reports_repository.h"

#include "data/db/app_database.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The ledgers and the groups they belong to, read once per statement.
struct Books {
    std::vector<Ledger> ledgers;
    std::vector<LedgerGroup> groups;
    // Points into the elements of groups, so that vector must not grow or be reordered once this
    // is filled. Moving a Books keeps the pointers good; a copy would still point into the source.
    std::unordered_map<std::int64_t, const LedgerGroup*> groupById;

    // None for a ledger whose group no longer exists.
    const LedgerGroup* groupOf(const Ledger& ledger) const {
        const auto found = groupById.find(ledger.groupId);
        return found == groupById.end() ? nullptr : found->second;
    }
};

Books readBooks(AppDatabase& db) {
    Books books;
    books.ledgers = db.ledgers().select(QStringLiteral("ORDER BY id"));
    books.groups = db.ledgerGroups().select(QStringLiteral("ORDER BY id"));
    // Runs only after groups is complete, since the addresses of its elements are kept.
    for (const LedgerGroup& group : books.groups) books.groupById.emplace(group.id, &group);
    return books;
}

// By name, code unit by code unit: upper-case Latin before lower-case, Latin before Arabic.
template <class Line>
void sortByName(std::vector<Line>& lines) {
    // The sort is not stable: ledgers of equal name may come out in either order.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.ledgerName < b.ledgerName; });
}

// A double holds whole numbers exactly only up to 2^53, so this serves the ratios alone; amounts
// stay in BigInt.
double toDouble(const BigInt& value) { return value.convert_to<double>(); }

// None when the denominator is zero. Both sides become doubles before the division, so the
// fraction is kept: 150 over 200 with scale 100 gives 75.0. A negative denominator is divided like
// any other and turns the sign.
std::optional<double> ratio(const BigInt& numerator, const BigInt& denominator, double scale = 1.0) {
    if (denominator == 0) return std::nullopt;
    return toDouble(numerator) / toDouble(denominator) * scale;
}

// The statement from ledgers and stock figures read once by the caller, so that the balance sheet
// and the ratios replay the stock a single time.
ProfitAndLossResult profitAndLossOf(const Books& books, const StockTotals& stock, const BigInt& openingStock) {
    ProfitAndLossResult result;
    BigInt incomeSum = 0;
    BigInt expenseSum = 0;
    for (const Ledger& ledger : books.ledgers) {
        const LedgerGroup* group = books.groupOf(ledger);
        const BigInt& balance = ledger.currentBalanceMinor;
        // A ledger without a group has no nature to place it by, so it reaches neither side of the
        // statement.
        if (!group || balance == 0) continue;
        if (group->natureType == LedgerNature::income) {
            incomeSum += balance;
            // A credit balance of -5000 is shown as income of 5000.
            result.incomeLines.push_back(ReportLineItem{ledger.id, ledger.name, -balance});
        } else if (group->natureType == LedgerNature::expense) {
            expenseSum += balance;
            result.expenseLines.push_back(ReportLineItem{ledger.id, ledger.name, balance});
        }
    }
    sortByName(result.incomeLines);
    sortByName(result.expenseLines);
    result.totalIncomeMinor = -incomeSum;

    const TotalStockCosts& costs = stock.costs;
    const BigInt& closingStock = stock.closingValueMinor;
    // Stock used up adds to the expense and stock left over lowers it: with expense ledgers of
    // 1000, opening stock 200 and closing stock 300, the total is 900.
    result.totalExpenseMinor = expenseSum + openingStock - closingStock;
    result.cogsMinor = costs.cogsMinor;
    result.countLossMinor = costs.countLossMinor;
    result.absorbedMinor = costs.absorbedMinor;
    // Solved from closing = opening + purchases + absorbed - cost of goods sold - count loss. With
    // opening 200, closing 300, cost 850, count loss 50 and absorbed 20, purchases are 100 + 850 +
    // 50 - 20 = 980. This figure and the three costs above only inform; the profit does not use
    // them.
    result.purchasesIntoStockMinor = (closingStock - openingStock) + costs.cogsMinor + costs.countLossMinor - costs.absorbedMinor;
    result.profitMinor = result.totalIncomeMinor - result.totalExpenseMinor;
    return result;
}

}  // namespace

BigInt ReportsRepository::openingStockMinor() {
    // Summed here, not by SQLite, whose integer sum fails beyond 64 bits.
    BigInt total = 0;
    db_.customSelectEach(QStringLiteral("SELECT opening_value_minor FROM stock_items WHERE opening_qty_minor > 0"), {},
                         [&total](const ResultRow& row) { total += ColumnTraits<BigInt>::read(row.at(0)); });
    return total;
}

TrialBalanceResult ReportsRepository::trialBalance() {
    // One trip to the database's worker for the whole statement.
    return db_.onWorker([this] { return trialBalanceOnWorker(); });
}

TrialBalanceResult ReportsRepository::trialBalanceOnWorker() {
    const Books books = readBooks(db_);
    TrialBalanceResult result;
    for (const Ledger& ledger : books.ledgers) {
        const BigInt& balance = ledger.currentBalanceMinor;
        if (balance == 0) continue;
        const LedgerGroup* group = books.groupOf(ledger);
        // A ledger without a group is still listed, with an empty group name, so that the totals
        // cover every balance. A balance of -700 gives debit 0 and credit 700. The nature is
        // passed on only for system default groups.
        TrialBalanceRow row{ledger.id, ledger.name, group ? group->name : QString(), balance > 0 ? balance : BigInt(0),
                            balance < 0 ? BigInt(-balance) : BigInt(0),
                            group && group->isSystemDefault ? std::optional(group->natureType) : std::nullopt};
        // The totals are taken before the row is moved into the result.
        result.totalDebitMinor += row.debitMinor;
        result.totalCreditMinor += row.creditMinor;
        result.rows.push_back(std::move(row));
    }
    sortByName(result.rows);
    result.openingStockMinor = openingStockMinor();
    // Opening stock has no row of its own, so it is added to the debit side here and also reported
    // in its own field.
    result.totalDebitMinor += result.openingStockMinor;
    return result;
}

ProfitAndLossResult ReportsRepository::profitAndLoss() {
    return profitAndLossOf(readBooks(db_), stockTotals_.totals(db_), openingStockMinor());
}

BalanceSheetResult ReportsRepository::balanceSheet() {
    const Books books = readBooks(db_);
    BalanceSheetResult result;
    BigInt assets = 0;
    BigInt liabilities = 0;
    BigInt equity = 0;
    for (const Ledger& ledger : books.ledgers) {
        const LedgerGroup* group = books.groupOf(ledger);
        const BigInt& balance = ledger.currentBalanceMinor;
        if (!group || balance == 0) continue;
        switch (group->natureType) {
        case LedgerNature::asset:
            assets += balance;
            result.assetLines.push_back(ReportLineItem{ledger.id, ledger.name, balance});
            break;
        case LedgerNature::liability:
            liabilities -= balance;
            result.liabilityLines.push_back(ReportLineItem{ledger.id, ledger.name, -balance});
            break;
        case LedgerNature::equity:
            equity -= balance;
            result.equityLines.push_back(ReportLineItem{ledger.id, ledger.name, -balance});
            break;
        // These ledgers reach the sheet only through the current profit, which is added beside
        // equity below.
        case LedgerNature::income:
        case LedgerNature::expense:
            break;
        }
    }
    sortByName(result.assetLines);
    sortByName(result.liabilityLines);
    sortByName(result.equityLines);
    const StockTotals stock = stockTotals_.totals(db_);
    // The profit uses the same books and stock as the asset side, so closing stock raises both
    // sides equally. With cash 300, purchases 1000, capital 1300 and closing stock 400, the profit
    // is -600 and both totals are 700.
    result.currentProfitMinor = profitAndLossOf(books, stock, openingStockMinor()).profitMinor;
    result.stockInHandMinor = stock.closingValueMinor;
    result.totalAssetsMinor = assets + result.stockInHandMinor;
    result.totalLiabilitiesAndEquityMinor = liabilities + equity + result.currentProfitMinor;
    return result;
}

std::set<std::int64_t> ReportsRepository::expandDescendantGroupIds(const std::vector<LedgerGroup>& groups,
                                                                   const std::set<std::int64_t>& seedIds) {
    std::set<std::int64_t> expanded = seedIds;
    bool added = true;
    // Passes repeat until one adds nothing, because a child may be listed before its parent. With
    // seed 1 and the order 3 (under 2), 2 (under 1), the first pass adds 2 and the second adds 3.
    while (added) {
        added = false;
        for (const LedgerGroup& group : groups) {
            // Skipping groups already in the set also ends the loop when parents form a circle.
            if (group.parentGroupId && expanded.contains(*group.parentGroupId) && !expanded.contains(group.id)) {
                expanded.insert(group.id);
                added = true;
            }
        }
    }
    return expanded;
}

std::set<std::int64_t> ReportsRepository::cashOrBankLedgerIds() {
    const std::vector<LedgerGroup> groups = db_.ledgerGroups().select(QStringLiteral("ORDER BY id"));
    std::set<std::int64_t> seeds;
    for (const LedgerGroup& group : groups) {
        if (group.isCashOrBank) seeds.insert(group.id);
    }
    const std::set<std::int64_t> expanded = expandDescendantGroupIds(groups, seeds);
    std::set<std::int64_t> ledgers;
    // With no flagged group, the ledgers need not be read.
    if (expanded.empty()) return ledgers;
    for (const Ledger& ledger : db_.ledgers().select(QStringLiteral("ORDER BY id"))) {
        if (expanded.contains(ledger.groupId)) ledgers.insert(ledger.id);
    }
    return ledgers;
}

RatioAnalysisResult ReportsRepository::ratioAnalysis() {
    const Books books = readBooks(db_);
    const auto flaggedCurrent = [&](LedgerNature nature) {
        std::set<std::int64_t> seeds;
        for (const LedgerGroup& group : books.groups) {
            if (group.natureType == nature && group.isCurrent) seeds.insert(group.id);
        }
        // A group below a flagged one counts by descent alone; its own flag and nature are not
        // looked at.
        return expandDescendantGroupIds(books.groups, seeds);
    };
    const std::set<std::int64_t> currentAssetGroups = flaggedCurrent(LedgerNature::asset);
    const std::set<std::int64_t> currentLiabilityGroups = flaggedCurrent(LedgerNature::liability);

    BigInt currentAssets = 0;
    BigInt currentLiabilities = 0;
    BigInt totalLiabilities = 0;
    BigInt totalEquity = 0;
    for (const Ledger& ledger : books.ledgers) {
        const BigInt& balance = ledger.currentBalanceMinor;
        if (currentAssetGroups.contains(ledger.groupId)) currentAssets += balance;
        if (currentLiabilityGroups.contains(ledger.groupId)) currentLiabilities -= balance;
        const LedgerGroup* group = books.groupOf(ledger);
        if (!group) continue;
        if (group->natureType == LedgerNature::liability) totalLiabilities -= balance;
        if (group->natureType == LedgerNature::equity) totalEquity -= balance;
    }
    const StockTotals stock = stockTotals_.totals(db_);
    const BigInt& closingStock = stock.closingValueMinor;
    const ProfitAndLossResult profitAndLoss = profitAndLossOf(books, stock, openingStockMinor());
    const BigInt& profit = profitAndLoss.profitMinor;
    const BigInt& income = profitAndLoss.totalIncomeMinor;
    // Income and expense ledgers are not part of totalEquity, so the profit is added, as on the
    // balance sheet.
    const BigInt equityAndProfit = totalEquity + profit;

    RatioAnalysisResult result;
    result.hasCurrentAssetGroups = !currentAssetGroups.empty();
    result.hasCurrentLiabilityGroups = !currentLiabilityGroups.empty();
    // The two flags let a caller tell missing groups from a ratio that is empty because current
    // liabilities are zero.
    if (result.hasCurrentAssetGroups && result.hasCurrentLiabilityGroups) {
        // Stock counts as a current asset but is left out of the quick ratio: assets 500, stock
        // 300 and liabilities 400 give 2.0 and 1.25.
        result.currentRatio = ratio(currentAssets + closingStock, currentLiabilities);
        result.quickRatio = ratio(currentAssets, currentLiabilities);
    }
    result.debtToEquityRatio = ratio(totalLiabilities, equityAndProfit);
    // Gross margin takes off only the cost of goods sold, net margin uses the whole profit: income
    // 1000, cost 600 and profit 150 give 40 and 15 percent.
    result.grossMarginPercent = ratio(income - profitAndLoss.cogsMinor, income, 100.0);
    result.netMarginPercent = ratio(profit, income, 100.0);
    result.returnOnEquityPercent = ratio(profit, equityAndProfit, 100.0);
    return result;
}
