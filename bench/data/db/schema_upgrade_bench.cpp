// Opening a company file of an early schema version: the upgrade runs every step in one transaction
// and, for books of that age, builds the lookup indexes over the whole voucher history. The bare
// baseline builds the same three indexes on a copy of the same file with raw SQLite, with the same
// journal and sync settings, so the ratio shows what the rest of the upgrade costs.

#include "support/old_company_file.h"
#include "support/temp_folders.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kVouchers = 50'000;  // two entries each: 100k voucher entries

// A version-6 file with a year of contra vouchers, written once per run.
const QString& version6Books(const TempFolders& folders) {
    static const QString path = [&folders] {
        const QString file = folders.path() + "/books-v6.sqlite";
        old_company_file::write(file, 6);
        SqliteConnection connection;
        connection.open(file);
        connection.begin(true);
        connection.execute("INSERT INTO currencies (id, iso_code, symbol, decimal_places, is_base_currency) VALUES (1, 'SAR', 'SR', 2, 1)");
        for (int i = 1; i <= kVouchers; ++i) {
            connection.execute("INSERT INTO vouchers (sync_uuid, id, voucher_type, voucher_number, voucher_date, status) "
                               "VALUES (?, ?, 'contra', ?, ?, 'posted')",
                               {newSyncUuid(), i, QString::number(i), 1700000000 + i * 600});
            connection.execute("INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, 1)",
                               {i, 1 + i % 40, 12345 + i});
            connection.execute("INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, 1)",
                               {i, 41 + i % 3, -(12345 + i)});
        }
        connection.commit();
        connection.close();
        return file;
    }();
    return path;
}

double upgradeMilliseconds(const TempFolders& folders, const QString& books) {
    const QString name = QStringLiteral("company_0a1b2c3d");
    const QString target = folders.folders().documents + "/" + name + ".sqlite";
    QFile::remove(target);
    QFile::copy(books, target);
    QElapsedTimer timer;
    timer.start();
    auto db = AppDatabase::forFile(folders.folders(), name);
    db->customSelect("SELECT 1");
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    db->close();
    return elapsed;
}

double rawIndexMilliseconds(const TempFolders& folders, const QString& books) {
    const QString target = folders.path() + "/raw.sqlite";
    QFile::remove(target);
    QFile::remove(target + "-wal");
    QFile::remove(target + "-shm");
    QFile::copy(books, target);
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open(target.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; BEGIN IMMEDIATE; "
                 "CREATE INDEX idx_vouchers_status_date ON vouchers (status, voucher_date); "
                 "CREATE INDEX idx_voucher_entries_voucher ON voucher_entries (voucher_id); "
                 "CREATE INDEX idx_voucher_entries_ledger ON voucher_entries (ledger_id); "
                 "PRAGMA user_version = 35; COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_UpgradeVersion6FileWith100kEntries(benchmark::State& state) {
    TempFolders folders;
    static TempFolders booksFolder;
    const QString& books = version6Books(booksFolder);
    double upgrade = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double ms = upgradeMilliseconds(folders, books);
        upgrade += ms;
        baseline += rawIndexMilliseconds(folders, books);
        state.SetIterationTime(ms / 1000.0);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baseline / n;
    state.counters["ratio"] = upgrade / baseline;
}

BENCHMARK(BM_UpgradeVersion6FileWith100kEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
