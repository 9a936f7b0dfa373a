// What the table layer costs over SQLite itself: the same voucher with two entries is written
// through the layer (worker hop, insert check, generated SQL, change tracking) and through raw
// prepared statements on a connection with the same journal and sync settings.

#include "support/test_company.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Later rows refer to earlier ones by literal id, so the order counts: both ledgers name group 1
// and currency 1, and both writers post to ledgers 1 and 2.
void prepareBooks(AppDatabase& db) {
    db.currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
    db.ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
    db.ledgers().insert(LedgersCompanion::insert("Cash", 1, 1));
    db.ledgers().insert(LedgersCompanion::insert("Bank", 1, 1));
}

// Must run inside the caller's transaction for the three inserts to commit together. The id
// returned for the voucher ties both entries to it, and 12345 and -12345 sum to zero.
void writeThroughLayer(AppDatabase& db, int number, const QDateTime& date) {
    const auto id = db.vouchers().insert(
        VouchersCompanion::insert(VoucherType::contra, QString::number(number), date, VoucherStatus::posted));
    db.voucherEntries().insert(VoucherEntriesCompanion::insert(id, 1, BigInt(12345), 1));
    db.voucherEntries().insert(VoucherEntriesCompanion::insert(id, 2, BigInt(-12345), 1));
}

// The argument is the number of vouchers per transaction. Items are counted in vouchers, so the
// two sizes compare directly: 50 iterations of 1000 report 50,000 items.
void BM_VoucherThroughTableLayer(benchmark::State& state) {
    const int perTransaction = static_cast<int>(state.range(0));
    TestCompany company;
    AppDatabase& db = company.db();
    prepareBooks(db);
    const QDateTime date = QDateTime::currentDateTime();
    int number = 0;
    for (auto _ : state) {
        db.transaction([&] {
            for (int i = 0; i < perTransaction; ++i) writeThroughLayer(db, ++number, date);
        });
    }
    state.SetItemsProcessed(state.iterations() * perTransaction);
}

// Owns the connection and two statements that are prepared once and reused, so parsing SQL is not
// part of the measured loop.
struct RawBooks {
    sqlite3* db = nullptr;
    sqlite3_stmt* voucher = nullptr;
    sqlite3_stmt* entry = nullptr;

    explicit RawBooks(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // The sync level belongs to the connection and is not stored in the file, so it has to be
        // set again here.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                           "VALUES (?, 'contra', ?, ?, 'posted')",
                           -1, &voucher, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, 1)",
                           -1, &entry, nullptr);
    }
    ~RawBooks() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        sqlite3_finalize(voucher);
        sqlite3_finalize(entry);
        sqlite3_close(db);
    }

    void write(int number, std::int64_t date) {
        const QByteArray uuid = newSyncUuid().toUtf8();
        const QByteArray text = QByteArray::number(number);
        sqlite3_bind_text(voucher, 1, uuid.constData(), static_cast<int>(uuid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(voucher, 2, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(voucher, 3, date);
        sqlite3_step(voucher);
        sqlite3_reset(voucher);
        // Read before the entries go in, since each entry insert replaces the connection's last
        // row id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (auto [ledger, amount] : {std::pair<int, std::int64_t>{1, 12345}, {2, -12345}}) {
            sqlite3_bind_int64(entry, 1, id);
            sqlite3_bind_int64(entry, 2, ledger);
            sqlite3_bind_int64(entry, 3, amount);
            sqlite3_step(entry);
            sqlite3_reset(entry);
        }
    }
};

void BM_VoucherThroughRawSqlite(benchmark::State& state) {
    const int perTransaction = static_cast<int>(state.range(0));
    TestCompany company;
    prepareBooks(company.db());
    // The layer's connection is closed before the raw one opens the same file, so the two do not
    // compete for its locks.
    company.db().close();
    RawBooks raw(company.filePath());
    const std::int64_t date = QDateTime::currentSecsSinceEpoch();
    int number = 0;
    for (auto _ : state) {
        // Takes the write lock at the start rather than at the first insert.
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < perTransaction; ++i) raw.write(++number, date);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * perTransaction);
}

// One voucher per transaction is what posting does (durable commit dominates); a thousand per
// transaction shows the layer's own CPU cost.
BENCHMARK(BM_VoucherThroughTableLayer)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Wall time is used on both sides: waiting for the disk, or for the layer's worker thread, would
// not show in the main thread's CPU time.
BENCHMARK(BM_VoucherThroughRawSqlite)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
