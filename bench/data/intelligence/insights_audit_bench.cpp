// The dashboard's whole insight feed and the continuous audit on the make-believe company of
// reports_company.h (100,000 vouchers, about a million ledger lines, 100,000 stock lines), read
// as an owner sees them at the end of the year. The big book carries neither posting times nor
// parties nor approval limits, so both run on a copy that is given them first: every voucher a
// posting time a few hours after its date (some at night, some at the weekend), every sale,
// purchase, note, receipt and payment its party (the party line's ledger) and payments an
// approval limit, so that every check of the audit has its data.
//
// Each is timed cold (the first call on a new connection), warm (again on one connection) and
// right after a posting (a journal through the posting gate before each call, the call alone
// timed; the goal is 100 ms). Beside them, in the same run, a bare SQLite loop over the same
// file reads the rows each needs: for the feed the lines of the last 90 days with their voucher
// dates (its largest read), for the audit every posted voucher's header and the debit lines of
// the payments and journals.

#include "data/insights/insights_engine.h"
#include "data/intelligence/continuous_audit_engine.h"

#include "data/db/app_database.h"
#include "support/measure.h"
#include "support/posting_book.h"
#include "support/raw_statement.h"
#include "support/reports_company.h"
#include "support/temp_folders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <iterator>
#include <string>

namespace {

using namespace reports_company;

QDateTime yearEnd() { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); }
InsightMoment moment() { return InsightMoment(yearEnd(), QDateTime(QDate(2025, 1, 1), QTime(0, 0))); }

// What a copy of the big book is given for the audit: posting times, parties and a payment limit.
const char* const kPreparation[] = {
    "DROP TRIGGER IF EXISTS block_posted_voucher_update",
    // 9:00 plus up to 15 hours (a share at night), every fiftieth voucher 40 days late; the dates
    // spread over every weekday.
    "UPDATE vouchers SET posted_at = voucher_date + 32400 + (id % 16) * 3600 + (id % 50 = 0) * 40 * 86400",
    "UPDATE vouchers SET party_ledger_id = (SELECT e.ledger_id FROM voucher_entries e JOIN ledgers l ON l.id = e.ledger_id "
    "JOIN ledger_groups g ON g.id = l.group_id WHERE e.voucher_id = vouchers.id AND g.name IN ('Sundry debtors', 'Sundry creditors') "
    "ORDER BY e.id LIMIT 1) WHERE voucher_type IN ('sales', 'purchase', 'creditNote', 'debitNote', 'receipt', 'payment')",
    "INSERT INTO approval_thresholds (voucher_type, threshold_amount_minor, required_tier_count, is_active) VALUES ('payment', 5000000, 1, 1)",
};

void prepareForTheAudit(AppDatabase& db) {
    for (const char* sql : kPreparation) db.customStatement(QString::fromLatin1(sql));
}

// The copy the audit and the feed run on, prepared once for the run.
class AuditBook {
public:
    static AuditBook& instance() {
        static AuditBook book;
        return book;
    }
    const QString& path() const { return path_; }
    std::unique_ptr<AppDatabase> open() const { return AppDatabase::forFile(temp_.folders(), kName); }

private:
    static constexpr const char* kName = "company_7e5e0003";
    AuditBook() {
        QDir().mkpath(temp_.folders().documents);
        path_ = QDir(temp_.folders().documents).filePath(QString::fromLatin1(kName) + QStringLiteral(".sqlite"));
        copyBigBook(path_);
        auto db = open();
        prepareForTheAudit(*db);
        db->close();
    }
    TempFolders temp_;
    QString path_;
};

struct Floors {
    double feedMs = 0;   // the lines of the last 90 days joined to their vouchers
    double auditMs = 0;  // every posted voucher's header, and the debit lines of payments and journals

    static const Floors& instance() {
        static const Floors floors = measure();
        return floors;
    }

private:
    static Floors measure() {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(AuditBook::instance().path().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const auto stepAll = [raw](std::vector<const char*> statements, std::optional<sqlite3_int64> value = std::nullopt) {
            return [raw, statements, value] { benchmark::DoNotOptimize(stepEveryRow(raw, statements, value)); };
        };
        Floors floors;
        const sqlite3_int64 windowStart = yearEnd().addDays(-90).toSecsSinceEpoch();
        floors.feedMs = medianMilliseconds(stepAll({"SELECT v.voucher_date, v.id, e.ledger_id, e.amount_minor FROM vouchers v "
                                                    "JOIN voucher_entries e ON e.voucher_id = v.id "
                                                    "WHERE v.status = 'posted' AND v.voucher_date >= ?"},
                                                   windowStart));
        floors.auditMs = medianMilliseconds(
            stepAll({"SELECT id, voucher_type, voucher_number, voucher_date, party_ledger_id, posted_at FROM vouchers WHERE status = 'posted'",
                     "SELECT e.voucher_id, e.amount_minor FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
                     "WHERE v.status = 'posted' AND v.voucher_type IN ('payment', 'journal') AND e.amount_minor > 0"}));
        sqlite3_close(raw);
        return floors;
    }
};

using Job = std::function<void(AppDatabase&)>;

void feed(AppDatabase& db) { benchmark::DoNotOptimize(InsightsEngine::evaluateAll(db, OperatorRole::owner, moment())); }
void audit(AppDatabase& db) { benchmark::DoNotOptimize(ContinuousAuditEngine::run(db, OperatorRole::owner)); }

void counters(benchmark::State& state, double meanMs, double floorMs) {
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = meanMs / floorMs;
}

void runWarm(benchmark::State& state, const Job& job, double floorMs) {
    auto db = AuditBook::instance().open();
    job(*db);
    double totalMs = 0;
    for (auto _ : state) totalMs += millisecondsOf([&] { job(*db); });
    counters(state, totalMs / static_cast<double>(state.iterations()), floorMs);
    state.counters["peak_MiB"] = peakMebibytesOf([&] { job(*db); });
    db->close();
}

void runCold(benchmark::State& state, const Job& job, double floorMs) {
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = AuditBook::instance().open();
        db->customSelect(QStringLiteral("SELECT 1"));
        state.ResumeTiming();
        totalMs += millisecondsOf([&] { job(*db); });
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    counters(state, totalMs / static_cast<double>(state.iterations()), floorMs);
}

// A copy of the big book prepared the same way, posted into through the posting gate.
void runAfterPosting(benchmark::State& state, const Job& job, double floorMs) {
    PostingCopy copy;
    prepareForTheAudit(copy.db());
    job(copy.db());
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copy.postJournal();
        state.ResumeTiming();
        const double ms = millisecondsOf([&] { job(copy.db()); });
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    counters(state, totalMs / static_cast<double>(state.iterations()), floorMs);
    state.counters["worst_ms"] = worstMs;
}

[[maybe_unused]] const bool registered = [] {
    struct Named {
        const char* name;
        Job job;
        double Floors::*floor;
    };
    static const Named jobs[] = {{"insightFeed", feed, &Floors::feedMs}, {"continuousAudit", audit, &Floors::auditMs}};
    // Each rule of the feed on its own, warm, to show where the feed's time goes.
    const auto& rules = InsightsEngine::rules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const InsightRule* rule = rules[i].get();
        static const char* const kNames[] = {"cashRunningDry", "unusualAmounts", "quietDebtors", "possibleDuplicates",
                                             "stockRunningOut", "reorderLevel", "workflowOverrides"};
        const std::string name = "BM_Intelligence/insightRule/" + std::to_string(i) + "_" + (i < std::size(kNames) ? kNames[i] : "rule") + "/warm";
        benchmark::RegisterBenchmark(name.c_str(), [rule](benchmark::State& s) {
            runWarm(s, [rule](AppDatabase& db) { benchmark::DoNotOptimize(rule->evaluate(db, moment())); }, Floors::instance().feedMs);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const Named& named : jobs) {
        const std::string base = std::string("BM_Intelligence/") + named.name;
        benchmark::RegisterBenchmark((base + "/cold").c_str(),
                                     [&named](benchmark::State& s) { runCold(s, named.job, Floors::instance().*named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark((base + "/warm").c_str(),
                                     [&named](benchmark::State& s) { runWarm(s, named.job, Floors::instance().*named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((base + "/afterPosting").c_str(),
                                     [&named](benchmark::State& s) { runAfterPosting(s, named.job, Floors::instance().*named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
    return true;
}();

}  // namespace
