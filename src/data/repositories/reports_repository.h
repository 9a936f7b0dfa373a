#pragma once

#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/repositories/register_results.h"
#include "data/repositories/statement_results.h"
#include "data/repositories/stock_report_results.h"
#include "data/db/tables/voucher_entries_table.h"
#include "data/db/tables/vouchers_table.h"
#include "data/repositories/day_book_memory.h"
#include "data/repositories/ledger_month_sums_memory.h"
#include "data/repositories/stock_totals_memory.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class AppDatabase;
struct LedgerGroup;

// The read-only report queries of a company file as its books stand at the moment of the call:
// statements from the ledgers' running balances and the stock valuation over all stored
// movements, registers and summaries from the lines of posted vouchers. Each call reads the file
// afresh, except the stock totals, the monthly sums and the whole day book, which are kept between
// calls only while nothing they rest on may have changed (the day book following new vouchers and
// lines by themselves). Calls are synchronous and run on the database's worker.
class ReportsRepository {
public:
    explicit ReportsRepository(AppDatabase& db, Clock clock = systemClock()) : db_(db), clock_(std::move(clock)) {}

    TrialBalanceResult trialBalance();
    ProfitAndLossResult profitAndLoss();
    BalanceSheetResult balanceSheet();
    RatioAnalysisResult ratioAnalysis();
    // The ledgers that hold cash or bank money: those under a group flagged cash-or-bank, at any depth.
    std::set<std::int64_t> cashOrBankLedgerIds();

    // Every posted voucher, newest first; with a limit, only that many from `offset` on, for a
    // caller that shows a page or the most recent few.
    std::vector<DayBookEntry> dayBook(std::optional<std::int64_t> limit = std::nullopt, std::int64_t offset = 0);
    // What the whole day book has read so far, for checks that a posting is followed without
    // reading everything again.
    const DayBookMemory::Reads& dayBookReads() const { return dayBookMemory_.reads(); }
    // The posted vouchers, or with `pendingOnly` the requests held for approval, of the given type
    // when one is given. With a bound, only the hits of at least the bound, or at most the bound
    // when `over` is false; both bounds are included.
    std::vector<VoucherMatch> vouchersMatching(std::optional<bool> over = std::nullopt,
                                               std::optional<BigInt> boundMinor = std::nullopt, bool pendingOnly = false,
                                               std::optional<VoucherType> voucherType = std::nullopt);
    // The posted sales or purchase vouchers, oldest first; any other type is refused.
    std::vector<VoucherRegisterEntry> voucherRegister(VoucherType type);
    // The ledger's postings on posted vouchers, oldest first, each with the balance after it.
    // Throws MissingRowException for an unknown ledger.
    std::vector<LedgerVoucherEntry> ledgerVouchers(std::int64_t ledgerId);
    // Each cash or bank ledger: the balance before `from`, what came in and went out from `from` to
    // `to` (both included), and the balance after.
    CashBankSummaryResult cashBankSummary(std::optional<QDateTime> from = std::nullopt,
                                          std::optional<QDateTime> to = std::nullopt);
    // The debits and credits tagged with each cost centre, by cost-centre name.
    std::vector<CostCentreSummaryRow> costCentreSummary();
    // Income and expense of the current month and the five before it, oldest first.
    std::vector<MonthlyIncomeExpenseRow> monthlyIncomeExpenseSummary();
    // How many months of that summary have income or expense that is not zero, counted no further
    // than `enough`: months are read one at a time, the fewest vouchers first, until it is known.
    int activeIncomeExpenseMonths(int enough);

    // Every stock item with its closing quantity and value, by item name.
    std::vector<StockSummaryRow> stockSummary();
    // The cost layers still held, by item name and then date received; weighted-average items hold none.
    std::vector<StockAgeingRow> stockAgeing();
    // The cost layers still held of the batch-tracked items, soonest expiry first, those without one last.
    std::vector<BatchExpiryRow> batchExpiryReport();

    // Throws MissingRowException when no voucher has the id.
    Voucher voucherById(std::int64_t id);
    // The voucher that reverses the given one, if any.
    std::optional<Voucher> reversalOf(std::int64_t voucherId);
    // Every line of the voucher, in stored order, whatever the voucher's status.
    std::vector<VoucherEntry> voucherLines(std::int64_t voucherId);

    // The seeds and every group that descends from one of them.
    static std::set<std::int64_t> expandDescendantGroupIds(const std::vector<LedgerGroup>& groups,
                                                           const std::set<std::int64_t>& seedIds);

private:
    // The opening value of the items whose opening quantity is above zero.
    BigInt openingStockMinor();
    TrialBalanceResult trialBalanceOnWorker();
    // The posted vouchers (of one type when given), newest first, with their debit totals.
    std::vector<DayBookEntry> vouchersWithTotals(std::optional<VoucherType> type, std::optional<std::int64_t> limit,
                                                 std::int64_t offset);
    std::vector<VoucherMatch> pendingRequests(std::optional<VoucherType> type);

    AppDatabase& db_;
    Clock clock_;
    // The stock replay's totals for the statements, and the ledgers' monthly sums for the series,
    // held for this company's connection.
    StockTotalsMemory stockTotals_;
    LedgerMonthSumsMemory monthSums_;
    DayBookMemory dayBookMemory_;
};
