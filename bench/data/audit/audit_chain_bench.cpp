// The compliance audit log at the size of a busy year: verifying a chain of 100k rows, streamed
// one row at a time, against a raw SQLite scan of the same rows without any hashing, and the cost
// of one more append at the end of such a chain. The verifier's memory is measured as the growth
// of the peak resident set while it runs (the peak is reset first), and compared with reading the
// whole log into memory at once.

#include "data/repositories/audit_compliance_repository.h"
#include "support/test_company.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kChainRows = 100000;

// A field of /proc/self/status in kibibytes ("VmRSS", "VmHWM").
long statusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Makes the peak resident set equal to the current one, so the next peak belongs to what runs next.
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// A company whose log holds `rows` rows of snapshots the size a posting writes.
struct LongChain {
    TestCompany company;

    explicit LongChain(int rows) {
        AuditComplianceRepository audit(company.db());
        company.db().transaction([&] {
            for (int i = 1; i <= rows; ++i) {
                Json lines = Json::array();
                lines.push_back(Json::object({{"ledgerId", 11}, {"amountMinor", std::to_string(i * 100)}, {"narration", "قيد يومية"}}));
                lines.push_back(Json::object({{"ledgerId", 42}, {"amountMinor", std::to_string(-i * 100)}, {"narration", nullptr}}));
                Json snapshot = Json::object({{"voucherType", "journal"},
                                              {"voucherNumber", "JV-" + std::to_string(i)},
                                              {"voucherDate", "2024-03-01T00:00:00.000"},
                                              {"narration", "Monthly accrual \"rent\""},
                                              {"lines", lines}});
                audit.logAction(QStringLiteral("post"), snapshot, i, QStringLiteral("voucher"), 1);
            }
        });
    }
};

void BM_VerifyChainStreamed(benchmark::State& state) {
    LongChain chain(kChainRows);
    AuditComplianceRepository audit(chain.company.db());
    long peakGrowthKib = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = statusKib("VmRSS");
        const bool intact = audit.verifyChainIntegrity();
        peakGrowthKib = std::max(peakGrowthKib, statusKib("VmHWM") - before);
        if (!intact) state.SkipWithError("the untouched chain did not verify");
    }
    state.SetItemsProcessed(state.iterations() * kChainRows);
    state.counters["peak_growth_KiB"] = static_cast<double>(peakGrowthKib);
}

// For comparison: the whole log read into memory at once, as a non-streaming verifier would.
void BM_LoadWholeLogAtOnce(benchmark::State& state) {
    LongChain chain(kChainRows);
    long peakGrowthKib = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = statusKib("VmRSS");
        const auto rows = chain.company.db().auditComplianceLog().select(QStringLiteral("ORDER BY id"));
        benchmark::DoNotOptimize(rows.data());
        peakGrowthKib = std::max(peakGrowthKib, statusKib("VmHWM") - before);
    }
    state.SetItemsProcessed(state.iterations() * kChainRows);
    state.counters["peak_growth_KiB"] = static_cast<double>(peakGrowthKib);
}

// The baseline: SQLite alone stepping through the same rows and touching every column.
void BM_RawSqliteScan(benchmark::State& state) {
    LongChain chain(kChainRows);
    const QString path = chain.company.filePath();
    chain.company.db().close();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, operator_id, entity_type, entity_id, action, canonical_snapshot_json, original_state_hash, "
                       "previous_entry_hash, change_detail_json, occurred_at FROM audit_compliance_log ORDER BY id",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kChainRows);
}

// One append at the end of a long chain: it reads only the newest row, so its cost does not grow
// with the log (a durable commit per append dominates).
void BM_AppendToLongChain(benchmark::State& state) {
    LongChain chain(kChainRows);
    AuditComplianceRepository audit(chain.company.db());
    int n = 0;
    for (auto _ : state) {
        audit.logAction(QStringLiteral("post"), Json::object({{"n", ++n}}), n, QStringLiteral("voucher"), 1);
    }
}

BENCHMARK(BM_VerifyChainStreamed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadWholeLogAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawSqliteScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AppendToLongChain)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

}  // namespace
