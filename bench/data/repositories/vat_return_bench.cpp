// The VAT return of a year and of one month on a make-believe book of 100,000 vouchers (about
// 400,000 ledger lines): sales and purchases with their VAT detail, notes, a few vouchers without
// detail or with VAT off its rate, and receipts, payments and journals that touch the VAT
// ledgers. The file is written once with a fixed seed and kept in KELVARO_BENCH_DATA (default:
// the system's temporary folder). Beside the return, a bare SQLite read of the same lines gives
// the floor it is compared with; the statements one return issues are counted, the same whatever
// the period holds.

#include "data/repositories/vat_return/vat_return_repository.h"

#include "core/platform/user_folders.h"
#include "data/db/app_database.h"
#include "support/measure.h"
#include "support/raw_statement.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <random>

namespace {

constexpr int kVouchers = 100'000;
const QString kFileName = QStringLiteral("company_0a7e2026");

class VatBook {
public:
    static VatBook& instance() {
        static VatBook book;
        return book;
    }
    AppDatabase& db() { return *db_; }
    const QString& filePath() const { return path_; }

private:
    VatBook() {
        QString root = qEnvironmentVariable("KELVARO_BENCH_DATA");
        if (root.isEmpty()) root = QDir::temp().filePath(QStringLiteral("kelvaro-bench"));
        folders_ = UserFolders::underRoot(root);
        for (const QString& folder : {folders_.documents, folders_.applicationSupport, folders_.temporary}) QDir().mkpath(folder);
        db_ = AppDatabase::forFile(folders_, kFileName);
        path_ = db_->filePath();
        if (db_->customSelect(QStringLiteral("SELECT count(*) FROM vouchers")).front().at(0).integer() != kVouchers) {
            db_->close();
            QFile::remove(path_);
            db_ = AppDatabase::forFile(folders_, kFileName);
            write();
        }
    }

    void write() {
        AppDatabase& db = *db_;
        const auto currency = db.currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        const auto group = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Books"), LedgerNature::asset));
        const auto ledger = [&](const char* name, std::optional<std::int64_t> tax = std::nullopt) {
            auto holder = LedgersCompanion::insert(QString::fromLatin1(name), group, currency);
            holder.taxLedgerId = tax;
            return db.ledgers().insert(holder);
        };
        const sqlite3_int64 output = ledger("VAT output"), input = ledger("VAT input");
        const sqlite3_int64 sales = ledger("Sales", output), purchases = ledger("Purchases", input);
        const sqlite3_int64 customer = ledger("Customer"), supplier = ledger("Supplier"), bank = ledger("Bank");
        db.close();

        sqlite3* raw = nullptr;
        sqlite3_open(path_.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, "
                                      "vat_detail_recorded) VALUES (?, ?, ?, ?, 'posted', ?)");
            RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order, "
                                    "vat_role, vat_treatment, vat_rate_percent) VALUES (?, ?, ?, ?, ?, ?, ?, 15.0)");
            std::mt19937_64 random(26);
            const sqlite3_int64 start = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
            const sqlite3_int64 step = 365LL * 86400 / kVouchers;
            for (int n = 0; n < kVouchers; ++n) {
                const int roll = static_cast<int>(random() % 100);
                const char* type = roll < 45 ? "sales" : roll < 80 ? "purchase" : roll < 83 ? "creditNote" : roll < 85 ? "debitNote"
                                 : roll < 95 ? "receipt" : "journal";
                const sqlite3_int64 net = 1'000 + static_cast<sqlite3_int64>(random() % 1'000'000);
                sqlite3_int64 vat = net * 15 / 100;
                if (random() % 200 == 0) vat += 500;  // off its rate: a review item
                const bool detail = random() % 100 != 0;
                const std::string kind(type);
                const sqlite3_int64 id = voucher.run(raw, QByteArray::number(n) + "-vat", QByteArray(type),
                                                     QByteArray::number(n), start + n * step, sqlite3_int64(detail ? 1 : 0));
                // Sales and credit notes credit the income side, purchases and debit notes debit costs.
                const sqlite3_int64 sign = kind == "sales" || kind == "debitNote" ? -1 : 1;
                if (kind == "receipt") {
                    entry.run(raw, id, bank, net, sqlite3_int64(currency), sqlite3_int64(0), nullptr, nullptr);
                    entry.run(raw, id, customer, -net, sqlite3_int64(currency), sqlite3_int64(1), nullptr, nullptr);
                } else if (kind == "journal") {
                    entry.run(raw, id, output, vat, sqlite3_int64(currency), sqlite3_int64(0), nullptr, nullptr);
                    entry.run(raw, id, bank, -vat, sqlite3_int64(currency), sqlite3_int64(1), nullptr, nullptr);
                } else {
                    const bool salesSide = kind == "sales" || kind == "creditNote";
                    const sqlite3_int64 party = salesSide ? customer : supplier;
                    const sqlite3_int64 book = salesSide ? sales : purchases;
                    const sqlite3_int64 tax = salesSide ? output : input;
                    const QByteArray treatment = random() % 20 == 0 ? "zeroRated" : "standardRated";
                    const sqlite3_int64 lineVat = treatment == "zeroRated" ? 0 : vat;
                    entry.run(raw, id, party, -sign * (net + lineVat), sqlite3_int64(currency), sqlite3_int64(0), nullptr, nullptr);
                    entry.run(raw, id, book, sign * (net / 2), sqlite3_int64(currency), sqlite3_int64(1), QByteArray("taxable"), treatment);
                    entry.run(raw, id, book, sign * (net - net / 2), sqlite3_int64(currency), sqlite3_int64(2), QByteArray("taxable"), treatment);
                    entry.run(raw, id, tax, sign * lineVat, sqlite3_int64(currency), sqlite3_int64(3), QByteArray("vat"), treatment);
                }
            }
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db_ = AppDatabase::forFile(folders_, kFileName);
    }

    UserFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    QString path_;
};

// Each iteration computes the return of every period given; the counters describe the first.
void vatReturnOf(benchmark::State& state, const std::vector<VatPeriod>& periods) {
    VatBook& book = VatBook::instance();
    VatReturnRepository repository(book.db());
    std::size_t reviewed = 0;
    AppDatabase& db = book.db();
    for (auto _ : state) {
        reviewed = 0;
        for (const VatPeriod& period : periods) {
            const VatReturnResult result = repository.vatReturn(period);
            reviewed += result.reviewItems.size();
            benchmark::DoNotOptimize(result.totalVatDueMinor());
        }
    }
    // The statements one return issues, counted by the connection: the same for a month and a year.
    db.onWorker([&] { db.connection().startCounting(); });
    benchmark::DoNotOptimize(repository.vatReturn(periods.front()).totalVatDueMinor());
    const double statements = static_cast<double>(db.onWorker([&] {
        const std::uint64_t n = db.connection().counted().statements;
        db.connection().stopCounting();
        return n;
    }));
    // The floor: a bare read of the periods' lines, joined to their vouchers, on a raw handle.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(book.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::int64_t rows = 0;
    const auto floorStart = std::chrono::steady_clock::now();
    {
        RawStatement lines(raw, "SELECT e.voucher_id, e.ledger_id, e.amount_minor, e.vat_role, e.vat_treatment, e.vat_rate_percent "
                                "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                "WHERE v.status = 'posted' AND v.voucher_date >= ? AND v.voucher_date < ?");
        for (const VatPeriod& period : periods) {
            sqlite3_bind_int64(lines.get(), 1, period.from().toSecsSinceEpoch());
            sqlite3_bind_int64(lines.get(), 2, period.endExclusive().toSecsSinceEpoch());
            while (sqlite3_step(lines.get()) == SQLITE_ROW) ++rows;
            sqlite3_reset(lines.get());
        }
    }
    const double floorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - floorStart).count();
    sqlite3_close(raw);
    state.counters["floor_ms"] = floorMs;
    state.counters["lines_read"] = static_cast<double>(rows);
    state.counters["review_items"] = static_cast<double>(reviewed);
    state.counters["statements"] = statements;
    // One more run of all the periods, timed against the floor.
    const double returnMs = millisecondsOf([&] {
        for (const VatPeriod& period : periods) benchmark::DoNotOptimize(repository.vatReturn(period).totalVatDueMinor());
    });
    state.counters["ratio"] = floorMs > 0 ? returnMs / floorMs : 0;
}

}  // namespace

BENCHMARK_CAPTURE(vatReturnOf, month_2025_01, std::vector<VatPeriod>{VatPeriod::month(2025, 1)})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(vatReturnOf, year_2025_by_quarters,
                  std::vector<VatPeriod>{VatPeriod::quarter(2025, 1), VatPeriod::quarter(2025, 2), VatPeriod::quarter(2025, 3),
                                         VatPeriod::quarter(2025, 4)})
    ->Unit(benchmark::kMillisecond);
