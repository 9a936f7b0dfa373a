#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The figures of the financial statements, in minor units of the base currency. Ledger
// balances are debit positive, credit negative; each statement says how it signs its lines.

// One ledger of the trial balance: exactly one of the two sides is non-zero.
struct TrialBalanceRow {
    std::int64_t ledgerId = 0;
    QString ledgerName;
    QString groupName;  // empty for a ledger whose group no longer exists
    BigInt debitMinor;
    BigInt creditMinor;
    // Set when the group is one of the system groups, whose name a screen gives in its own language.
    std::optional<LedgerNature> systemGroupNature;

    bool operator==(const TrialBalanceRow&) const = default;
};

struct TrialBalanceResult {
    std::vector<TrialBalanceRow> rows;
    // The ledgers' debits plus the opening stock value, which no ledger carries.
    BigInt totalDebitMinor;
    BigInt totalCreditMinor;
    BigInt openingStockMinor;

    bool isBalanced() const { return totalDebitMinor == totalCreditMinor; }
};

// One ledger line of the profit and loss account or the balance sheet, signed as shown.
struct ReportLineItem {
    std::int64_t ledgerId = 0;
    QString ledgerName;
    BigInt amountMinor;

    bool operator==(const ReportLineItem&) const = default;
};

struct ProfitAndLossResult {
    std::vector<ReportLineItem> incomeLines;   // negated balances
    std::vector<ReportLineItem> expenseLines;  // balances
    BigInt totalIncomeMinor;
    // The expense ledgers plus opening stock less closing stock.
    BigInt totalExpenseMinor;
    BigInt profitMinor;  // negative for a loss
    // What explains the stock adjustment; none of them weighs in the totals.
    BigInt cogsMinor;
    BigInt countLossMinor;
    BigInt absorbedMinor;
    BigInt purchasesIntoStockMinor;

    bool isProfit() const { return profitMinor >= 0; }
};

struct BalanceSheetResult {
    std::vector<ReportLineItem> assetLines;      // balances
    std::vector<ReportLineItem> liabilityLines;  // negated balances
    std::vector<ReportLineItem> equityLines;     // negated balances
    // The asset lines plus the stock in hand.
    BigInt totalAssetsMinor;
    // The liability and equity lines plus the current profit.
    BigInt totalLiabilitiesAndEquityMinor;
    BigInt currentProfitMinor;
    BigInt stockInHandMinor;
};

// Each ratio is absent when its denominator is zero; the first two also when no asset or no
// liability group is flagged current.
struct RatioAnalysisResult {
    std::optional<double> currentRatio;
    std::optional<double> quickRatio;
    std::optional<double> debtToEquityRatio;
    std::optional<double> grossMarginPercent;
    std::optional<double> netMarginPercent;
    std::optional<double> returnOnEquityPercent;
    bool hasCurrentAssetGroups = false;
    bool hasCurrentLiabilityGroups = false;
};
