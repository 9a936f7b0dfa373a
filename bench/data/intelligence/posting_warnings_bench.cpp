// What the two commercial warnings add to a posting, on books of 10,000 and 100,000 vouchers in
// one year: of every 20 vouchers 8 are sales (each opening a bill due in 30 days), 7 receipts
// settling them, 4 purchases (one stock line each) and 1 a supplier payment, with one customer per
// 500 vouchers and one supplier per 2,000. Every customer and supplier thus has the same history
// in both books, so a check whose reads are bounded by that history costs the same in both.
// Beside the checks stand two baselines in the same run: the raw SQLite cost of posting one
// purchase (one durable transaction writing the voucher, its two entries and its stock line), and
// the raw read of every posted purchase in the ±180-day window, which is what finding another
// supplier's invoice numbers without an index would cost per posting.

#include "data/intelligence/collections_engine.h"
#include "data/intelligence/duplicate_invoice_detector.h"
#include "support/raw_statement.h"
#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace {

QDateTime yearStart() { return QDateTime(QDate(2025, 1, 1), QTime(9, 0)); }


// The year's books, written with raw statements after the company file was created.
class YearOfBooks {
public:
    explicit YearOfBooks(int vouchers) : vouchers_(vouchers), customerCount_(vouchers / 500), supplierCount_(vouchers / 2000) {
        AppDatabase& db = company_.db();
        db.currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        const auto assets = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Assets"), LedgerNature::asset));
        const auto liabilities =
            db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Liabilities"), LedgerNature::liability));
        const auto income = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Income"), LedgerNature::income));
        const auto expenses =
            db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Expenses"), LedgerNature::expense));
        cash_ = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Cash"), assets, 1));
        sales_ = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Sales"), income, 1));
        purchases_ = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Purchases"), expenses, 1));
        for (int i = 0; i < customerCount_; ++i) {
            customers_.push_back(db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Customer %1").arg(i), assets, 1)));
            auto profile = PartyTaxProfilesCompanion::insert(customers_.back());
            profile.creditLimitMinor = std::optional<BigInt>(BigInt(50'000'000));
            db.partyTaxProfiles().insert(profile);
        }
        for (int i = 0; i < supplierCount_; ++i) {
            suppliers_.push_back(db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Supplier %1").arg(i), liabilities, 1)));
        }
        const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        item_ = db.stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
        godown_ = db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
        writeVouchers();
    }

    AppDatabase& db() { return company_.db(); }
    QString filePath() const { return company_.filePath(); }
    // A new connection, as when the company is opened again.
    void reopen() { company_.reopen(); }
    // Gives the connection a page cache of `mebibytes` (0 leaves SQLite's default of 2 MiB).
    void usePageCache(std::int64_t mebibytes) {
        if (mebibytes == 0) return;
        db().onWorker([&] { db().connection().execute(QStringLiteral("PRAGMA cache_size = %1").arg(-mebibytes * 1024)); });
    }
    std::int64_t customer() const { return customers_[customers_.size() / 2]; }
    std::int64_t supplier() const { return suppliers_[suppliers_.size() / 2]; }
    std::int64_t purchases() const { return purchases_; }
    std::int64_t item() const { return item_; }
    std::int64_t godown() const { return godown_; }
    static QDateTime midYear() { return yearStart().addDays(182); }

private:
    void writeVouchers() {
        sqlite3* raw = nullptr;
        sqlite3_open(company_.filePath().toUtf8().constData(), &raw);
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, "
                                      "party_ledger_id, posted_at) VALUES (?, ?, ?, ?, 'posted', ?, ?)");
            RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, 1)");
            RawStatement bill(raw, "INSERT INTO bill_references (ledger_id, voucher_id, bill_reference, bill_date, due_date, "
                                   "original_amount_minor) VALUES (?, ?, ?, ?, ?, ?)");
            RawStatement allocation(raw, "INSERT INTO bill_allocations (voucher_id, bill_reference_id, allocated_amount_minor) "
                                         "VALUES (?, ?, ?)");
            RawStatement stock(raw, "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, "
                                    "rate_minor, amount_minor) VALUES (?, ?, ?, 1, ?, ?)");
            const sqlite3_int64 start = yearStart().toSecsSinceEpoch();
            const sqlite3_int64 step = 365 * 86400 / vouchers_;
            struct OpenBill {
                sqlite3_int64 id, customer, amount;
            };
            std::vector<OpenBill> openBills;  // one per sale, settled in order
            std::size_t nextToSettle = 0;
            int sales = 0, receipts = 0, purchases = 0, payments = 0;
            for (int n = 0; n < vouchers_; ++n) {
                const sqlite3_int64 date = start + n * step;
                const sqlite3_int64 amount = 10'000 + (n % 97) * 1'000;
                // Interleave the four kinds evenly through the year: 8 sales, 7 receipts, 4 purchases, 1 payment in 20.
                const int slot = n % 20;
                const QByteArray uuid = newSyncUuid().toUtf8();
                if (slot < 8) {
                    const sqlite3_int64 customer = customers_[sales % customerCount_];
                    const QByteArray number = "SAL-" + QByteArray::number(++sales);
                    const auto id = voucher.run(raw, uuid, QByteArray("sales"), number, date, customer, date);
                    entry.run(raw, id, customer, amount);
                    entry.run(raw, id, static_cast<sqlite3_int64>(sales_), -amount);
                    openBills.push_back({bill.run(raw, customer, id, number, date, date + 30 * 86400, amount), customer, amount});
                } else if (slot < 15 && nextToSettle < openBills.size()) {
                    const OpenBill settled = openBills[nextToSettle++];
                    const auto id = voucher.run(raw, uuid, QByteArray("receipt"), "REC-" + QByteArray::number(++receipts), date,
                                                settled.customer, date);
                    entry.run(raw, id, static_cast<sqlite3_int64>(cash_), settled.amount);
                    entry.run(raw, id, settled.customer, -settled.amount);
                    allocation.run(raw, id, settled.id, -settled.amount);
                } else if (slot < 19) {
                    const sqlite3_int64 supplier = suppliers_[purchases % supplierCount_];
                    const auto id = voucher.run(raw, uuid, QByteArray("purchase"), "INV-" + QByteArray::number(++purchases), date,
                                                supplier, date);
                    entry.run(raw, id, static_cast<sqlite3_int64>(purchases_), amount);
                    entry.run(raw, id, supplier, -amount);
                    stock.run(raw, id, static_cast<sqlite3_int64>(item_), static_cast<sqlite3_int64>(godown_), amount, amount);
                } else {
                    const sqlite3_int64 supplier = suppliers_[payments % supplierCount_];
                    const auto id = voucher.run(raw, uuid, QByteArray("payment"), "PAY-" + QByteArray::number(++payments), date,
                                                supplier, date);
                    entry.run(raw, id, supplier, amount);
                    entry.run(raw, id, static_cast<sqlite3_int64>(cash_), -amount);
                }
            }
            sqlite3_exec(raw, "UPDATE ledgers SET current_balance_minor = (SELECT coalesce(sum(amount_minor), 0) "
                              "FROM voucher_entries WHERE ledger_id = ledgers.id)",
                         nullptr, nullptr, nullptr);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }

    TestCompany company_;
    int vouchers_;
    int customerCount_;
    int supplierCount_;
    std::int64_t cash_ = 0;
    std::int64_t sales_ = 0;
    std::int64_t purchases_ = 0;
    std::int64_t item_ = 0;
    std::int64_t godown_ = 0;
    std::vector<std::int64_t> customers_;
    std::vector<std::int64_t> suppliers_;
};

void BM_CreditCheck(benchmark::State& state) {
    YearOfBooks books(static_cast<int>(state.range(0)));
    books.usePageCache(state.range(1));
    const CollectionsEngine engine(books.db(), [] { return YearOfBooks::midYear(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.checkCredit(books.customer(), 25'000, OperatorRole::accountant).shouldWarn());
    }
}

QList<DuplicateInvoiceMatch> checkNewPurchase(YearOfBooks& books) {
    return DuplicateInvoiceDetector::check(books.db(), 55'000, YearOfBooks::midYear(), QStringLiteral("INV-new"),
                                           books.supplier());
}

// Every posting after the first of a session: the connection's number and reversal indexes are warm.
void BM_DuplicateInvoiceCheck(benchmark::State& state) {
    YearOfBooks books(static_cast<int>(state.range(0)));
    books.usePageCache(state.range(1));
    checkNewPurchase(books);
    for (auto _ : state) benchmark::DoNotOptimize(checkNewPurchase(books));
}

// The first purchase posted after the company file is opened also fills those indexes.
void BM_DuplicateInvoiceFirstCheckOfASession(benchmark::State& state) {
    YearOfBooks books(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        books.reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(checkNewPurchase(books));
    }
}

// The floor a posting stands on: one durable transaction writing a purchase with raw statements.
void BM_RawPurchasePosting(benchmark::State& state) {
    YearOfBooks books(static_cast<int>(state.range(0)));
    books.db().close();
    sqlite3* raw = nullptr;
    sqlite3_open(books.filePath().toUtf8().constData(), &raw);
    sqlite3_exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    {
        RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, "
                                  "party_ledger_id) VALUES (?, 'purchase', ?, ?, 'posted', ?)");
        RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, 1)");
        RawStatement stock(raw, "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, "
                                "rate_minor, amount_minor) VALUES (?, ?, ?, 1, 55000, 55000)");
        const sqlite3_int64 date = YearOfBooks::midYear().toSecsSinceEpoch();
        int number = 0;
        for (auto _ : state) {
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const auto id = voucher.run(raw, newSyncUuid().toUtf8(), "NEW-" + QByteArray::number(++number), date,
                                        static_cast<sqlite3_int64>(books.supplier()));
            entry.run(raw, id, static_cast<sqlite3_int64>(books.purchases()), sqlite3_int64{55'000});
            entry.run(raw, id, static_cast<sqlite3_int64>(books.supplier()), sqlite3_int64{-55'000});
            stock.run(raw, id, static_cast<sqlite3_int64>(books.item()), static_cast<sqlite3_int64>(books.godown()));
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(raw);
}

// Every posted purchase of the ±180-day window read through the status-and-date index: in a file
// of one year that is nearly every voucher.
void BM_RawWindowOfAllPurchases(benchmark::State& state) {
    YearOfBooks books(static_cast<int>(state.range(0)));
    books.db().close();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(books.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(raw, "SELECT id, voucher_number, party_ledger_id FROM vouchers WHERE status = 'posted' "
                            "AND voucher_date BETWEEN ? AND ? AND voucher_type = 'purchase'",
                       -1, &scan, nullptr);
    const sqlite3_int64 at = YearOfBooks::midYear().toSecsSinceEpoch();
    for (auto _ : state) {
        sqlite3_bind_int64(scan, 1, at - DuplicateInvoiceDetector::windowSeconds);
        sqlite3_bind_int64(scan, 2, at + DuplicateInvoiceDetector::windowSeconds);
        int rows = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) ++rows;
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(rows);
        state.counters["purchases read"] = rows;
    }
    sqlite3_finalize(scan);
    sqlite3_close(raw);
}

// Arguments: vouchers in the books, page cache in MiB (0: SQLite's default). Nearly all of a
// check's time is spent reading pages the default cache no longer holds.
BENCHMARK(BM_CreditCheck)->Args({10'000, 0})->Args({100'000, 0})->Args({100'000, 64})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateInvoiceCheck)
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 64})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateInvoiceFirstCheckOfASession)->Arg(10'000)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawPurchasePosting)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWindowOfAllPurchases)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
