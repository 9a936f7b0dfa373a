// Closing one company year of realistic size into the next: 100,000 vouchers carrying a million
// ledger lines, 1,000 stock items held at 10 locations each and 10,000 open bills. The year is
// written once with a fixed seed into KELVARO_BENCH_DATA (default: the system's temporary folder);
// every run closes a fresh copy of it, since a close cannot be repeated on the same year.
//
// Beside the close, in the same run, a plain copy of the same file gives the floor the figures are
// compared with: the close reads the whole year and writes a new file, so it cannot beat a copy.

#include "data/repositories/fiscal_year_repository.h"

#include "core/platform/user_folders.h"
#include "data/db/app_database.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/repositories/backup_repository.h"
#include "support/measure.h"
#include "support/balanced_vouchers.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// The constructor checks a kept file against the line and bill counts only: 100,000 x 10 =
// 1,000,000 lines and 10,000 bills. A change to kLedgers, kItems or kLocations alone therefore
// leaves the old file in use until it is deleted. kOpenBills must divide kVouchers evenly, or the
// bills written never match the count and the book is rewritten at every start.
constexpr int kVouchers = 100'000;
constexpr int kLinesPerVoucher = 10;
constexpr int kLedgers = 300;
constexpr int kItems = 1'000;
constexpr int kLocations = 10;
constexpr int kOpenBills = 10'000;
// The template is kept from run to run and only ever copied. The closing stem names the copy that
// a run closes and then deletes.
const QString kTemplate = QStringLiteral("company_c1c0c1c0");
const QString kClosing = QStringLiteral("company_c1c0c1c1");

class ClosingYear {
public:
    // Built on the first call, so the cost of writing the book falls before the benchmark loop
    // begins.
    static ClosingYear& instance() {
        static ClosingYear year;
        return year;
    }

    const UserFolders& folders() const { return folders_; }
    // Must name the same file that AppDatabase::forFile opens for this stem, because the benchmark
    // copies the year by path and not through a database handle.
    QString templatePath() const { return QDir(folders_.documents).filePath(kTemplate + QStringLiteral(".sqlite")); }
    QString closingPath() const { return QDir(folders_.documents).filePath(kClosing + QStringLiteral(".sqlite")); }
    std::int64_t owner() const { return owner_; }

private:
    // Leaves the template complete and closed, so that it can be copied as a plain file.
    ClosingYear() {
        QString root = qEnvironmentVariable("KELVARO_BENCH_DATA");
        if (root.isEmpty()) root = QDir::temp().filePath(QStringLiteral("kelvaro-bench"));
        folders_ = UserFolders::underRoot(root);
        for (const QString& folder : {folders_.documents, folders_.applicationSupport, folders_.temporary}) QDir().mkpath(folder);
        auto db = AppDatabase::forFile(folders_, kTemplate);
        // Captures db by reference, so the owner query below reads the reopened database after a
        // rewrite.
        const auto count = [&db](const char* sql) { return db->customSelect(QString::fromLatin1(sql)).front().at(0).integer(); };
        // A new file counts zero and takes this branch too, as does one whose writing stopped
        // before the COMMIT in write().
        if (count("SELECT count(*) FROM voucher_entries") != static_cast<std::int64_t>(kVouchers) * kLinesPerVoucher ||
            count("SELECT count(*) FROM bill_references") != kOpenBills) {
            db->close();
            BackupRepository(folders_).deleteCompanyFile(kTemplate);
            db = AppDatabase::forFile(folders_, kTemplate);
            write(*db);
            db = AppDatabase::forFile(folders_, kTemplate);
        }
        // Looked up by name because the operator was usually inserted by an earlier process, whose
        // id is not at hand.
        owner_ = count("SELECT id FROM operators WHERE name = 'Owner'");
        db->close();
    }

    // Works in two stages: the few master records go through the application's database, then the
    // mass of rows through a bare SQLite handle. It closes the database it is given, so the caller
    // has to open the file again.
    void write(AppDatabase& db) {
        // Has to come first: the currency and the asset group read next must already exist.
        seedDefaultChartOfAccountsIfEmpty(db, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        const std::int64_t currency = db.currencies().selectOne()->id;
        const std::int64_t group =
            db.ledgerGroups().selectOne(QStringLiteral("WHERE nature_type = 'asset'"))->id;
        std::vector<std::int64_t> ledgers;
        for (int i = 0; i < kLedgers; ++i) {
            auto holder = LedgersCompanion::insert(QStringLiteral("Ledger %1").arg(i), group, currency);
            // Ledgers 0 to 49 keep bills. The bill rows below draw their ledger with random() %
            // 50, so the two limits must change together.
            holder.maintainBillWise = i < 50;
            ledgers.push_back(db.ledgers().insert(holder));
        }
        OperatorsCompanion holder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("x"), QStringLiteral("y"));
        holder.role = OperatorRole::owner;
        db.operators().insert(holder);
        const std::int64_t unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        std::vector<std::int64_t> locations;
        for (int i = 0; i < kLocations; ++i) locations.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Store %1").arg(i))));
        std::vector<std::int64_t> items;
        for (int i = 0; i < kItems; ++i) items.push_back(db.stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit)));
        const QString path = db.filePath();
        db.close();

        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        // One transaction holds all the rows: without it SQLite would commit after every insert,
        // and an interrupted run could leave half a book.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            // The inner block ends the life of both statements before sqlite3_close, which refuses
            // with SQLITE_BUSY while a statement is still open.
            RawStatement stock(raw, "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, "
                                    "rate_minor, amount_minor) VALUES (?, ?, ?, ?, ?, ?)");
            RawStatement bill(raw, "INSERT INTO bill_references (ledger_id, voucher_id, bill_reference, bill_date, "
                                   "original_amount_minor) VALUES (?, ?, ?, ?, ?)");
            // Uses the same limit as the stock lines below, so the vouchers that carry stock are
            // exactly the purchases.
            const auto typeOf = [](int v) { return QByteArray(v < kItems ? "purchase" : "journal"); };
            writeBalancedVouchers(raw, kVouchers, kLinesPerVoucher, ledgers, currency, typeOf,
                                  [&](sqlite3_int64 id, int v, sqlite3_int64 date, std::mt19937_64& random) {
                                      // Each item bought once, at every location.
                                      if (v < kItems) {
                                          for (const std::int64_t location : locations) {
                                              // Quantity runs from 1 to 50 and rate from 100 to
                                              // 999. Separate statements fix the order of the
                                              // draws; adding or moving one changes the values
                                              // drawn after it.
                                              const sqlite3_int64 quantity = 1 + static_cast<sqlite3_int64>(random() % 50);
                                              const sqlite3_int64 rate = 100 + static_cast<sqlite3_int64>(random() % 900);
                                              stock.run(raw, id, static_cast<sqlite3_int64>(items[v]),
                                                        static_cast<sqlite3_int64>(location), quantity, rate, quantity * rate);
                                          }
                                      }
                                      // 100,000 / 10,000 = 10, so vouchers 0, 10, 20 and so on
                                      // each get one bill.
                                      if (v % (kVouchers / kOpenBills) == 0) {
                                          bill.run(raw, static_cast<sqlite3_int64>(ledgers[random() % 50]), id,
                                                   QByteArray("B-") + QByteArray::number(v), date,
                                                   static_cast<sqlite3_int64>(random() % 100'000) + 1);
                                      }
                                  });
        }
        // The inserts above leave the stored balances untouched, so they are summed here, inside
        // the same transaction. COALESCE keeps a ledger without lines at its opening balance,
        // where a bare SUM would give NULL.
        sqlite3_exec(raw, "UPDATE ledgers SET current_balance_minor = opening_balance_minor + COALESCE((SELECT SUM(amount_minor) "
                          "FROM voucher_entries WHERE ledger_id = ledgers.id), 0)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }

    UserFolders folders_;
    std::int64_t owner_ = 0;
};

void BM_YearClose_closeYear(benchmark::State& state) {
    ClosingYear& year = ClosingYear::instance();
    const BackupRepository files(year.folders());
    double total = 0;
    double floor = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so a leftover copy would make it fail and the already
        // closed year would be used again. The registry goes too, so that company and year are
        // registered afresh.
        files.deleteCompanyFile(kClosing);
        QFile::remove(QDir(year.folders().documents).filePath(QStringLiteral("kelvaro_registry.sqlite")));
        // Timed by hand while the benchmark's clock is paused, so the copy counts towards the
        // floor only.
        floor += millisecondsOf([&] { QFile::copy(year.templatePath(), year.closingPath()); });
        auto registry = AppRegistryDatabase::defaults(year.folders());
        const std::int64_t company = registry->companies().insert(CompaniesCompanion::insert("Bench", kClosing, "SAR"));
        const std::int64_t fiscalYear = registry->fiscalYears().insert(FiscalYearsCompanion::insert(
            company, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)), kClosing));
        // The last argument returns a fixed moment just after the closing year's end, instead of
        // the day of the run.
        FiscalYearRepository repository(*registry, year.folders(), [&files](const QString& stem) { files.deleteCompanyFile(stem); },
                                        [] { return QDateTime(QDate(2026, 1, 5), QTime(9, 0)); });
        state.ResumeTiming();
        OpenedYear opened;
        // The stopwatch sits inside the memory probe, so the probe's own setup stays out of the
        // total. The highest peak of the runs is kept, while times are averaged.
        peak = std::max(peak, peakMebibytesOf([&] {
            total += millisecondsOf([&] {
                // The new year's last day is passed before its first.
                opened = repository.closeYear(company, fiscalYear, false, QDateTime(QDate(2026, 12, 31), QTime(0, 0)),
                                              QDateTime(QDate(2026, 1, 1), QTime(0, 0)), year.owner());
            });
        }));
        state.PauseTiming();
        // closeYear picks the new file's name, so the stem is read while the database is still
        // open; the file is deleted only after closing.
        const QString stem = QFileInfo(opened.database->filePath()).completeBaseName();
        opened.database->close();
        files.deleteCompanyFile(stem);
        registry->close();
        ++runs;
        state.ResumeTiming();
    }
    files.deleteCompanyFile(kClosing);
    const double mean = total / runs;
    state.counters["ms"] = mean;
    state.counters["floor_ms"] = floor / runs;
    // Dividing the sums gives the same figure as dividing the means: 6,000 ms over 1,500 ms is 4,
    // as is 3,000 over 750 for two runs.
    state.counters["ratio"] = floor > 0 ? total / floor : 0;
    state.counters["peak_MiB"] = peak;
}
// A fixed count stops the library from adding iterations, each of which needs another copy of the
// year.
BENCHMARK(BM_YearClose_closeYear)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
