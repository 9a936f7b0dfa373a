// Backing up and restoring one company year of realistic size: 100,000 vouchers carrying a
// million ledger lines. The file is written once with a fixed seed and kept in
// KELVARO_BENCH_DATA (default: the system's temporary folder) for later runs.
//
// Each operation is timed with its peak memory above the resident set before it. Beside them, in
// the same run, a plain copy of the same file with the file system gives the floor the figures are
// compared with (the copy a backup must not be: it can miss pages still in the write-ahead log).

#include "data/repositories/backup_repository.h"

#include "core/platform/user_folders.h"
#include "data/db/app_database.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/rbac/access_guard.h"
#include "support/measure.h"
#include "support/balanced_vouchers.h"

#include <QDir>
#include <QFile>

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

// Times creating and restoring a backup of one large company file and sets each figure beside a
// plain file copy. BackupCompany opens or writes that file once per process and lends out its
// folders, database and guard; the first benchmark to call instance() pays for that setup ahead of
// its loop. Each benchmark measures its floor, runs the operation, removes what it left on disk
// and passes its sums to report().
constexpr int kVouchers = 100'000;
constexpr int kLinesPerVoucher = 10;
constexpr int kLedgers = 300;
const QString kFileName = QStringLiteral("company_b4c4b4c4");
const QString kClosedName = QStringLiteral("company_b4c4b4c5");

class BackupCompany {
public:
    // The object stays in place until the process ends, so the references handed out and the this
    // pointer captured for the guard stay valid.
    static BackupCompany& instance() {
        static BackupCompany company;
        return company;
    }

    const UserFolders& folders() const { return folders_; }
    AppDatabase& db() { return *db_; }
    const AccessGuard& guard() const { return *guard_; }
    QString path() const { return db_->filePath(); }

private:
    BackupCompany() {
        QString root = qEnvironmentVariable("KELVARO_BENCH_DATA");
        if (root.isEmpty()) root = QDir::temp().filePath(QStringLiteral("kelvaro-bench"));
        folders_ = UserFolders::underRoot(root);
        for (const QString& folder : {folders_.documents, folders_.applicationSupport, folders_.temporary}) QDir().mkpath(folder);
        db_ = AppDatabase::forFile(folders_, kFileName);
        // The number of ledger lines is the one test of a kept file: anything but 1,000,000 has it
        // deleted and written afresh. Changing kLedgers alone therefore keeps the old file.
        if (count("SELECT count(*) FROM voucher_entries") != static_cast<std::int64_t>(kVouchers) * kLinesPerVoucher) {
            db_->close();
            QFile::remove(db_->filePath());
            db_ = AppDatabase::forFile(folders_, kFileName);
            write();
        }
        // Looked up by name because a kept file skips write(). The guard comes last since db_ may
        // have been replaced above.
        owner_ = count("SELECT id FROM operators WHERE name = 'Owner'");
        guard_ = std::make_unique<AccessGuard>(*db_, [this] { return std::optional<std::int64_t>(owner_); });
    }

    // Takes the first column of the first row, so the query must return at least one row.
    std::int64_t count(const char* sql) { return db_->customSelect(QString::fromLatin1(sql)).front().at(0).integer(); }

    void write() {
        seedDefaultChartOfAccountsIfEmpty(*db_, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        // Both lookups are dereferenced at once, so the chart of accounts has to be seeded first.
        const std::int64_t currency = db_->currencies().selectOne()->id;
        const std::int64_t group = db_->ledgerGroups().selectOne()->id;
        std::vector<std::int64_t> ledgers;
        for (int i = 0; i < kLedgers; ++i) {
            ledgers.push_back(db_->ledgers().insert(LedgersCompanion::insert(QStringLiteral("Ledger %1").arg(i), group, currency)));
        }
        // The name must match the one the constructor searches for.
        OperatorsCompanion holder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("x"), QStringLiteral("y"));
        holder.role = OperatorRole::owner;
        db_->operators().insert(holder);
        const QString path = db_->filePath();
        // The application's connection is closed before a bare one writes the vouchers, and opened
        // again afterwards. The path is read beforehand.
        db_->close();

        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        // One transaction around all vouchers avoids a commit, with its disk work, for each of the
        // 100,000.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        writeBalancedVouchers(raw, kVouchers, kLinesPerVoucher, ledgers, currency, [](int) { return QByteArray("journal"); });
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db_ = AppDatabase::forFile(folders_, kFileName);
    }

    UserFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    std::unique_ptr<AccessGuard> guard_;
    std::int64_t owner_ = 0;
};

// A total of 900 ms over 3 runs with a floor of 100 ms gives ms 300 and ratio 3. A floor of zero
// gives ratio 0 instead of a division by zero; runs must not be zero.
void report(benchmark::State& state, double totalMs, int runs, double floorMs, double peakMiB) {
    const double mean = totalMs / runs;
    state.counters["ms"] = mean;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? mean / floorMs : 0;
    state.counters["peak_MiB"] = peakMiB;
}

double plainCopyMilliseconds(const QString& from, const QString& to) {
    // QFile::copy does not overwrite, so a leftover target would make it return without copying.
    // Both removals stay outside the clock.
    QFile::remove(to);
    const double ms = millisecondsOf([&] { QFile::copy(from, to); });
    QFile::remove(to);
    return ms;
}

void BM_Backup_createBackup(benchmark::State& state) {
    BackupCompany& company = BackupCompany::instance();
    const BackupRepository backups(company.folders());
    const double floor = plainCopyMilliseconds(company.path(), company.path() + QStringLiteral(".floor"));
    double total = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        // The clock sits inside the memory measurement, so what that does around the call is not
        // counted in the milliseconds. Times are summed, while the peak keeps the highest run.
        peak = std::max(peak, peakMebibytesOf([&] {
            total += millisecondsOf([&] { benchmark::DoNotOptimize(backups.createBackup(company.guard(), "bench", kFileName)); });
        }));
        ++runs;
    }
    for (const BackupInfo& info : backups.listBackups(kFileName)) QFile::remove(QDir(backups.backupsFolder(kFileName)).filePath(info.fileName));
    report(state, total, runs, floor, peak);
}

void BM_Backup_restoreClosedYear(benchmark::State& state) {
    BackupCompany& company = BackupCompany::instance();
    const BackupRepository backups(company.folders());
    const BackupInfo source = backups.createBackup(company.guard(), "source", kFileName);
    const QString sourcePath = QDir(backups.backupsFolder(kFileName)).filePath(source.fileName);
    // The floor copies the backup being restored, not the live company file, so both sides read
    // the same source.
    const double floor = plainCopyMilliseconds(sourcePath, sourcePath + QStringLiteral(".floor"));
    double total = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        // Checking the source, keeping the replaced file aside and putting the copy in place.
        peak = std::max(peak, peakMebibytesOf([&] {
            total += millisecondsOf([&] { backups.restoreClosedYear(company.guard(), company.db(), kClosedName, sourcePath); });
        }));
        ++runs;
    }
    // The backup folders of both names go, then the restored company file, so a later run starts
    // without them.
    QDir(backups.backupsFolder(kFileName)).removeRecursively();
    QDir(backups.backupsFolder(kClosedName)).removeRecursively();
    backups.deleteCompanyFile(kClosedName);
    report(state, total, runs, floor, peak);
}

// A fixed count of three keeps the run short on a file this size and the divisor in report() above
// zero.
BENCHMARK(BM_Backup_createBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup_restoreClosedYear)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
