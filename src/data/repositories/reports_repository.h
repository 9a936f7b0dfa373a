#pragma once

#include "data/repositories/statement_results.h"

#include <cstdint>
#include <set>
#include <vector>

class AppDatabase;
struct LedgerGroup;

// The financial statements of a company file as its books stand at the moment of the call: every
// ledger figure is the ledger's running balance and every stock figure comes from the stock
// valuation over all stored movements. Nothing is cached; each call reads the file afresh.
// Calls are synchronous and run on the database's worker.
class ReportsRepository {
public:
    explicit ReportsRepository(AppDatabase& db) : db_(db) {}

    TrialBalanceResult trialBalance();
    ProfitAndLossResult profitAndLoss();
    BalanceSheetResult balanceSheet();
    RatioAnalysisResult ratioAnalysis();
    // The ledgers that hold cash or bank money: those under a group flagged cash-or-bank, at any depth.
    std::set<std::int64_t> cashOrBankLedgerIds();

    // The seeds and every group that descends from one of them.
    static std::set<std::int64_t> expandDescendantGroupIds(const std::vector<LedgerGroup>& groups,
                                                           const std::set<std::int64_t>& seedIds);

private:
    // The opening value of the items whose opening quantity is above zero.
    BigInt openingStockMinor();

    AppDatabase& db_;
};
