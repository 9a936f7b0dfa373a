// Every report query on a make-believe company of one year: 100,000 vouchers carrying about a
// million ledger lines (sales and purchases with several item lines and their VAT, receipts and
// payments settling several bills, journals, contras, notes, reference vouchers without lines, a
// few drafts, cancellations and reversals), some 300 ledgers, 20 cost centres, and 100,000 stock
// lines of 1,000 items at 5 locations. The file is written once with a fixed seed and kept in
// KELVARO_BENCH_DATA (default: the system's temporary folder) for later runs.
//
// Each query is timed warm (repeated on one open connection) and cold (the first query of a new
// connection), and its peak memory above the resident set before it is reported. The statements,
// the dashboard and the whole day book keep figures in memory between calls, so called again with
// no change they measure nothing: they are also timed right after a posting, a journal posted
// through the posting gate into a copy of the book before each call and the call alone timed
// (the goal is 100 ms). Beside them, in the same run, bare SQLite loops over the same file give
// the floors the figures are compared with: one ledger's lines in date order, a full read of every
// line, the ledgers table, the stock lines in date order and the newest vouchers.

#include "data/insights/insights_engine.h"
#include "data/repositories/reports_repository.h"

#include "core/platform/user_folders.h"
#include "data/db/app_database.h"
#include "support/measure.h"
#include "support/posting_book.h"
#include "support/raw_statement.h"
#include "support/reports_company.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace reports_company;

// The bare floors, measured once in this run over the same file.
struct Floors {
    double allLinesMs = 0;      // every line's amount, in stored order
    double ledgerLinesMs = 0;   // the busiest ledger's lines joined to their vouchers, in date order
    double ledgersTableMs = 0;  // every ledger's balance
    double stockLinesMs = 0;    // every posted stock line in date order
    // Every posted stock line with the columns the valuation reads, as SQLite finds them: the
    // valuation orders each item's movements itself, so this is the bare read it is up against.
    double stockLinesAsStoredMs = 0;
    double recentVouchersMs = 0;  // the 20 newest posted vouchers

    static const Floors& instance() {
        static const Floors floors = measure();
        return floors;
    }

private:
    static Floors measure() {
        ReportsCompany& company = ReportsCompany::instance();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(company.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // The page cache the program gives its own connections.
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const auto stepAll = [raw](const char* sql, std::optional<sqlite3_int64> value = std::nullopt) {
            return [raw, sql, value] {
                RawStatement statement(raw, sql);
                if (value) sqlite3_bind_int64(statement.get(), 1, *value);
                sqlite3_int64 sum = 0;
                while (sqlite3_step(statement.get()) == SQLITE_ROW) sum += sqlite3_column_int64(statement.get(), 1);
                benchmark::DoNotOptimize(sum);
            };
        };
        Floors floors;
        floors.allLinesMs = medianMilliseconds(stepAll("SELECT voucher_id, amount_minor FROM voucher_entries"));
        floors.ledgerLinesMs = medianMilliseconds(
            stepAll("SELECT v.voucher_date, e.amount_minor FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                    "WHERE e.ledger_id = ? AND v.status = 'posted' ORDER BY v.voucher_date",
                    company.busiestLedger()));
        floors.ledgersTableMs = medianMilliseconds(stepAll("SELECT id, current_balance_minor FROM ledgers"));
        floors.stockLinesMs = medianMilliseconds(stepAll(
            "SELECT l.id, l.quantity_minor, l.rate_minor, v.voucher_date FROM voucher_inventory_lines l CROSS JOIN vouchers v "
            "ON v.id = l.voucher_id WHERE v.status = 'posted' ORDER BY v.voucher_date, l.id"));
        floors.stockLinesAsStoredMs = medianMilliseconds(stepAll(
            "SELECT l.id, l.quantity_minor, l.stock_item_id, l.godown_id, v.voucher_type, v.voucher_date, l.rate_minor, "
            "l.batch_number, l.expiry_date FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id "
            "WHERE v.status = 'posted'"));
        floors.recentVouchersMs = medianMilliseconds(
            stepAll("SELECT id, voucher_date FROM vouchers WHERE status = 'posted' ORDER BY voucher_date DESC LIMIT 20"));
        sqlite3_close(raw);
        return floors;
    }
};

enum class Floor { allLines, ledgerLines, ledgersTable, stockLines, recentVouchers };

double floorMs(Floor floor) {
    const Floors& floors = Floors::instance();
    switch (floor) {
    case Floor::allLines: return floors.allLinesMs;
    case Floor::ledgerLines: return floors.ledgerLinesMs;
    case Floor::ledgersTable: return floors.ledgersTableMs;
    case Floor::stockLines: return floors.stockLinesMs;
    case Floor::recentVouchers: return floors.recentVouchersMs;
    }
    return 1;
}

using Query = std::function<void(ReportsRepository&)>;

// "Now" for the dashboard's months and the stock ages: the last day of the make-believe year.
QDateTime yearEnd() { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); }

void reportCounters(benchmark::State& state, double meanMs, Floor floor, double peakMiB) {
    ReportsCompany& company = ReportsCompany::instance();
    state.counters["floor_ms"] = floorMs(floor);
    state.counters["x_floor"] = meanMs / floorMs(floor);
    if (floor == Floor::stockLines) {
        state.counters["bare_read_ms"] = Floors::instance().stockLinesAsStoredMs;
        state.counters["x_bare_read"] = meanMs / Floors::instance().stockLinesAsStoredMs;
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["vouchers"] = static_cast<double>(company.voucherCount());
    state.counters["entries"] = static_cast<double>(company.entryCount());
    state.counters["stock_lines"] = static_cast<double>(company.stockLineCount());
}

void runWarm(benchmark::State& state, const Query& query, Floor floor) {
    ReportsCompany& company = ReportsCompany::instance();
    ReportsRepository reports(company.db(), yearEnd);
    query(reports);  // the page cache filled once
    double totalMs = 0;
    for (auto _ : state) totalMs += millisecondsOf([&] { query(reports); });
    const double peak = peakMebibytesOf([&] { query(reports); });
    reportCounters(state, totalMs / static_cast<double>(state.iterations()), floor, peak);
}

void runCold(benchmark::State& state, const Query& query, Floor floor) {
    ReportsCompany& company = ReportsCompany::instance();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = company.openAnother();
        db->customSelect(QStringLiteral("SELECT 1"));  // opened and checked before the clock runs
        ReportsRepository reports(*db, yearEnd);
        state.ResumeTiming();
        totalMs += millisecondsOf([&] { query(reports); });
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    reportCounters(state, totalMs / static_cast<double>(state.iterations()), floor, 0);
}

void runAfterPosting(benchmark::State& state, const Query& query, Floor floor) {
    PostingCopy copy;
    ReportsRepository reports(copy.db(), yearEnd);
    query(reports);  // what the reports keep in memory, and the page cache, filled once
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copy.postJournal();
        state.ResumeTiming();
        const double ms = millisecondsOf([&] { query(reports); });
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    reportCounters(state, totalMs / static_cast<double>(state.iterations()), floor, 0);
    state.counters["worst_ms"] = worstMs;
}

struct NamedQuery {
    const char* name;
    Floor floor;
    Query query;
};

const std::vector<NamedQuery>& queries() {
    static const std::vector<NamedQuery> list = {
        {"trialBalance", Floor::ledgersTable, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.trialBalance()); }},
        {"profitAndLoss", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.profitAndLoss()); }},
        {"balanceSheet", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.balanceSheet()); }},
        {"ratioAnalysis", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ratioAnalysis()); }},
        {"cashOrBankLedgerIds", Floor::ledgersTable, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.cashOrBankLedgerIds()); }},
        {"dayBook", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.dayBook()); }},
        {"dayBook/recent20", Floor::recentVouchers, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.dayBook(20)); }},
        {"vouchersMatching/over1M", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(true, BigInt(100'000'000))); }},
        {"vouchersMatching/payment", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(std::nullopt, std::nullopt, false, VoucherType::payment)); }},
        {"vouchersMatching/pending", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(std::nullopt, std::nullopt, true)); }},
        {"voucherRegister/sales", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.voucherRegister(VoucherType::sales)); }},
        {"voucherRegister/purchase", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.voucherRegister(VoucherType::purchase)); }},
        {"ledgerVouchers/busiest", Floor::ledgerLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ledgerVouchers(ReportsCompany::instance().busiestLedger())); }},
        {"ledgerVouchers/customer", Floor::ledgerLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ledgerVouchers(ReportsCompany::instance().customer())); }},
        {"cashBankSummary/all", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.cashBankSummary()); }},
        {"cashBankSummary/month", Floor::allLines,
         [](ReportsRepository& r) {
             benchmark::DoNotOptimize(r.cashBankSummary(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59))));
         }},
        // What the dashboard computes after each change of the books.
        {"dashboard", Floor::allLines,
         [](ReportsRepository& r) {
             benchmark::DoNotOptimize(r.balanceSheet());
             benchmark::DoNotOptimize(r.cashBankSummary(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59))));
             benchmark::DoNotOptimize(r.monthlyIncomeExpenseSummary());
             benchmark::DoNotOptimize(r.dayBook(5));
         }},
        // The dashboard's insight feed, evaluated after each change of the books beside the figures.
        {"dashboardInsights", Floor::allLines,
         [](ReportsRepository&) {
             benchmark::DoNotOptimize(InsightsEngine::evaluateAll(ReportsCompany::instance().db(), OperatorRole::owner, yearEnd()));
         }},
        {"costCentreSummary", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.costCentreSummary()); }},
        {"monthlyIncomeExpenseSummary", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.monthlyIncomeExpenseSummary()); }},
        {"stockSummary", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.stockSummary()); }},
        {"stockAgeing", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.stockAgeing()); }},
        {"batchExpiryReport", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.batchExpiryReport()); }},
        {"voucherLookups", Floor::ledgersTable,
         [](ReportsRepository& r) {
             const std::int64_t id = ReportsCompany::instance().someVoucher();
             benchmark::DoNotOptimize(r.voucherById(id));
             benchmark::DoNotOptimize(r.reversalOf(id));
             benchmark::DoNotOptimize(r.voucherLines(id));
         }},
    };
    return list;
}

[[maybe_unused]] const bool registered = [] {
    for (const NamedQuery& named : queries()) {
        benchmark::RegisterBenchmark((std::string("BM_Reports/") + named.name + "/warm").c_str(),
                                     [&named](benchmark::State& state) { runWarm(state, named.query, named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Reports/") + named.name + "/cold").c_str(),
                                     [&named](benchmark::State& state) { runCold(state, named.query, named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    for (const NamedQuery& named : queries()) {
        const std::string name = named.name;
        if (name != "profitAndLoss" && name != "balanceSheet" && name != "ratioAnalysis" && name != "monthlyIncomeExpenseSummary" &&
            name != "dashboard" && name != "dayBook") {
            continue;
        }
        benchmark::RegisterBenchmark(("BM_Reports/" + name + "/afterPosting").c_str(),
                                     [&named](benchmark::State& state) { runAfterPosting(state, named.query, named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
    return true;
}();

}  // namespace
