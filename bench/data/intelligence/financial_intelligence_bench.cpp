// The dashboard's financial figures on the make-believe company of reports_company.h (100,000
// vouchers, about a million ledger lines, 100,000 stock lines), read by the owner at the end of
// the year: the six headline figures, the health score and the expected 90-day cash forecast.
//
// Each is timed cold (the first call on a new connection to the big book) and right after a
// posting (a journal through the posting gate into a copy of the book before each call, the call
// alone timed, mean and worst; the goal is 100 ms). Beside them, in the same run, a bare SQLite
// loop over the same file reads the rows each needs:
// - headlines: every posted line of the cash and bank ledgers with its voucher date, every posted
//   line of the income and expense ledgers, every bill and what has been set against it;
// - health score: the same, and the stock lines of sales and purchases with their voucher type
//   (margins) and every settlement with its voucher date (how customers pay);
// - cash forecast: the cash and bank lines, the bills and the settlements with their dates.

#include "data/intelligence/cash_forecast_engine.h"
#include "data/intelligence/financial_metrics_engine.h"
#include "data/intelligence/pulse_engine.h"

#include "data/db/app_database.h"
#include "support/measure.h"
#include "support/posting_book.h"
#include "support/raw_statement.h"
#include "support/reports_company.h"
#include "support/timed_calls.h"

#include <QDate>
#include <QDateTime>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace reports_company;

QDateTime yearEnd() { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); }
Clock atYearEnd() {
    return [] { return yearEnd(); };
}

// What each engine reads, as plain SQL over the file.
const char* const kCashLines =
    "SELECT v.voucher_date, e.ledger_id, e.amount_minor FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
    "JOIN ledgers l ON l.id = e.ledger_id JOIN ledger_groups g ON g.id = l.group_id "
    "WHERE g.is_cash_or_bank = 1 AND v.status = 'posted' AND v.voucher_date <= ?";
const char* const kProfitLines =
    "SELECT v.voucher_date, e.ledger_id, e.amount_minor FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
    "JOIN ledgers l ON l.id = e.ledger_id JOIN ledger_groups g ON g.id = l.group_id "
    "WHERE g.nature_type IN ('income', 'expense') AND v.status = 'posted'";
const char* const kBills = "SELECT id, ledger_id, due_date, original_amount_minor FROM bill_references";
const char* const kBillAllocations = "SELECT bill_reference_id, allocated_amount_minor FROM bill_allocations";
const char* const kSettlements =
    "SELECT b.id, v.voucher_date, b.due_date FROM bill_references b JOIN bill_allocations a ON a.bill_reference_id = b.id "
    "JOIN vouchers v ON v.id = a.voucher_id WHERE v.status = 'posted'";
const char* const kStockLines =
    "SELECT l.stock_item_id, v.voucher_type, l.amount_minor FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id "
    "WHERE v.status = 'posted' AND v.voucher_type IN ('sales', 'purchase')";

struct Floors {
    double headlinesMs = 0;
    double pulseMs = 0;
    double forecastMs = 0;

    static const Floors& instance() {
        static const Floors floors = measure();
        return floors;
    }

private:
    static Floors measure() {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(ReportsCompany::instance().filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const sqlite3_int64 now = yearEnd().toSecsSinceEpoch();
        // Every row of each statement, the year's end bound to those that ask for it.
        const auto stepAll = [raw, now](std::vector<const char*> statements) {
            return [raw, now, statements] { benchmark::DoNotOptimize(stepEveryRow(raw, statements, now)); };
        };
        Floors floors;
        floors.headlinesMs = medianMilliseconds(stepAll({kCashLines, kProfitLines, kBills, kBillAllocations}));
        floors.pulseMs = medianMilliseconds(stepAll({kCashLines, kProfitLines, kBills, kBillAllocations, kStockLines, kSettlements}));
        floors.forecastMs = medianMilliseconds(stepAll({kCashLines, kBills, kBillAllocations, kSettlements}));
        sqlite3_close(raw);
        return floors;
    }
};

using timed_calls::Job;

void headlines(AppDatabase& db) { benchmark::DoNotOptimize(FinancialMetricsEngine(db, atYearEnd()).headlines(OperatorRole::owner)); }
void pulse(AppDatabase& db) { benchmark::DoNotOptimize(PulseEngine::compute(db, OperatorRole::owner, atYearEnd())); }
void forecast(AppDatabase& db) {
    benchmark::DoNotOptimize(CashForecastEngine(db, atYearEnd()).forecast(OperatorRole::owner, ForecastScenario::expected));
}

[[maybe_unused]] const bool registered = [] {
    struct Named {
        const char* name;
        Job job;
        double Floors::*floor;
    };
    static const Named jobs[] = {{"headlines", headlines, &Floors::headlinesMs},
                                 {"pulse", pulse, &Floors::pulseMs},
                                 {"cashForecast", forecast, &Floors::forecastMs}};
    for (const Named& named : jobs) {
        const std::string base = std::string("BM_FinancialIntelligence/") + named.name;
        benchmark::RegisterBenchmark((base + "/cold").c_str(),
                                     [&named](benchmark::State& s) {
                                         timed_calls::cold(s, [] { return ReportsCompany::instance().openAnother(); }, named.job,
                                                           Floors::instance().*named.floor);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark((base + "/afterPosting").c_str(),
                                     [&named](benchmark::State& s) {
                                         PostingCopy copy;
                                         timed_calls::afterPosting(s, copy.db(), [&copy] { copy.postJournal(); }, named.job,
                                                                   Floors::instance().*named.floor);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
    return true;
}();

}  // namespace
