// The margin tab's computation and the supplier price alerts, each timed cold (the first call on
// a new connection) and right after one posting (the call alone timed, mean and worst; the goal
// is 100 ms), beside a bare SQLite read, in the same run, of the rows each needs.
//
// - margin: a trading book of 1,000 items and 50,000 stock lines in 2025 (purchases from 40
//   suppliers, sales to 120 customers or for cash, some credit notes), read as the margin tab
//   reads it at the end of the year: the company figure, per product, per customer and the
//   leakage report, one after another. The posting is a cash sale of one item through the
//   posting gate. The bare read steps the stock lines of the year's sales, credit notes and
//   purchases with their voucher, and every stock item.
// - supplier alerts: the make-believe company of reports_company.h (100,000 vouchers, 100,000
//   stock lines); the posting is a journal into a copy of it. The bare read steps the stock lines
//   of posted purchases with their voucher, and the names of every ledger and stock item.

#include "data/intelligence/margin_engine.h"
#include "data/intelligence/margin_leakage_engine.h"
#include "data/intelligence/supplier_intelligence.h"

#include "data/db/app_database.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "support/measure.h"
#include "support/posting_book.h"
#include "support/raw_statement.h"
#include "support/reports_company.h"
#include "support/temp_folders.h"
#include "support/timed_calls.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using reports_company::medianMilliseconds;

// Bounds the period given to the margin engines, starts the gate's fiscal period and is the base
// that voucher dates are counted from, so moving it shifts the book and the queries together.
const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
// Vouchers of the book are dated at midnight, the last possible one on 31 December at 00:00, so an
// end at 18:00 that day still takes them in.
const QDateTime yearEnd(QDate(2025, 12, 31), QTime(18, 0));

constexpr int kItems = 1000;
constexpr int kSuppliers = 40;
constexpr int kCustomers = 120;
constexpr int kVouchers = 10'000;
constexpr int kLinesPerVoucher = 5;  // 50,000 stock lines

// The trading book, written once per run into a temporary folder.
class MarginBook {
public:
    // Built on the first call and then shared by both margin benchmarks and the floor, so sales
    // posted by one benchmark stay in the book for whatever runs after it.
    static MarginBook& instance() {
        static MarginBook book;
        return book;
    }

    const QString& filePath() const { return path_; }
    // Opens the same file under the same name while `db_` stays open; the caller owns the new
    // connection.
    std::unique_ptr<AppDatabase> openAnother() const { return AppDatabase::forFile(temp_.folders(), kName); }
    AppDatabase& db() { return *db_; }

    // A cash sale of one unit of an item, through the posting gate.
    void postSale() {
        // Counting up first gives each sale its own number, amount and item: the first is
        // BENCH-S-1 for 2,001 on `items_[1]`, and the 1,000th wraps round to `items_[0]`.
        ++posted_;
        const std::int64_t amount = 2'000 + posted_;
        // The two entries cancel out (+2,001 cash, -2,001 sales) and match the stock line of one
        // unit at that rate. Both warnings are acknowledged in advance, as nobody is there to
        // answer them.
        gate_->postVoucher(NewVoucher{
            .voucherType = VoucherType::sales,
            .voucherNumber = QStringLiteral("BENCH-S-%1").arg(posted_),
            .voucherDate = QDateTime(QDate(2025, 12, 20), QTime(9, 0)),
            .lines = {VoucherLineInput{.ledgerId = cash_, .amountMinor = amount, .currencyId = currency_},
                      VoucherLineInput{.ledgerId = sales_, .amountMinor = -amount, .currencyId = currency_, .lineOrder = 1}},
            .operatorId = owner_,
            .acknowledgeDuplicateWarning = true,
            .acknowledgeCreditWarning = true,
            .inventoryLines = {VoucherInventoryLineInput{.stockItemId = items_[static_cast<std::size_t>(posted_ % kItems)],
                                                         .godownId = godown_, .quantityMinor = -1, .rateMinor = amount}}});
    }

private:
    static inline const QString kName = QStringLiteral("company_7e5e0039");

    // The order matters: the folder must exist before the database is opened in it, and the gate
    // comes last because it is built on the open database.
    MarginBook() {
        QDir().mkpath(temp_.folders().documents);
        db_ = AppDatabase::forFile(temp_.folders(), kName);
        path_ = db_->filePath();
        write();
        // The gate is handed a function that returns a fixed moment in 2025 instead of the real
        // time, so the result does not hang on the day the benchmark is run. The sales' date, 20
        // December, lies inside the fiscal period.
        gate_ = std::make_unique<VoucherRepository>(*db_, FiscalPeriod{yearStart, QDateTime(QDate(2025, 12, 31), QTime(0, 0))}, nullptr,
                                                    [] { return yearEnd; });
    }

    // Fills the book through the table accessors, not the posting gate, so this code itself must
    // keep entries balanced and signs consistent. It also sets the ids that `postSale` uses later.
    void write() {
        AppDatabase& db = *db_;
        // The fixed seed gives the same book on each run, which keeps timings comparable. Adding,
        // removing or reordering a `pick` call changes all the data drawn after it.
        std::mt19937_64 random(39);
        // Gives 0 to count - 1; count must be above zero because it is the divisor. The plain
        // remainder avoids the standard distributions, whose results may differ between library
        // implementations.
        const auto pick = [&random](int count) { return static_cast<std::int64_t>(random() % static_cast<unsigned>(count)); };
        // One transaction covers the whole book: 10,000 vouchers with five stock lines and two
        // entries each make 80,000 rows, which would be far slower to commit one by one.
        db.transaction([&] {
            owner_ = db.operators().insert(OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("h"), QStringLiteral("s")));
            currency_ = db.currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
            auto bankGroup = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
            bankGroup.isCashOrBank = true;
            const auto bank = db.ledgerGroups().insert(bankGroup);
            const auto debtors = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Debtors"), LedgerNature::asset));
            const auto creditors = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Creditors"), LedgerNature::liability));
            const auto income = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Income"), LedgerNature::income));
            const auto costs = db.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Costs"), LedgerNature::expense));
            // Reads `currency_` when called, so the currency has to be inserted before the first
            // ledger.
            const auto ledger = [&](const QString& name, std::int64_t group) {
                return db.ledgers().insert(LedgersCompanion::insert(name, group, currency_));
            };
            cash_ = ledger(QStringLiteral("Cash"), bank);
            sales_ = ledger(QStringLiteral("Sales"), income);
            const auto purchases = ledger(QStringLiteral("Purchases"), costs);
            std::vector<std::int64_t> customers;
            std::vector<std::int64_t> suppliers;
            for (int c = 0; c < kCustomers; ++c) customers.push_back(ledger(QStringLiteral("Customer %1").arg(c), debtors));
            for (int s = 0; s < kSuppliers; ++s) suppliers.push_back(ledger(QStringLiteral("Supplier %1").arg(s), creditors));
            const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
            godown_ = db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
            for (int i = 0; i < kItems; ++i) {
                auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit);
                // Every fifth item is costed by weighted average, 200 of the 1,000, and the other
                // 800 by FIFO, so both methods are part of the timed work.
                holder.costingMethod = i % 5 == 0 ? CostingMethod::weightedAverage : CostingMethod::fifo;
                // Quantity falls in 200 to 299 and value in 100,000 to 199,999, drawn separately,
                // so value over quantity runs from about 334 to about 1,000.
                holder.openingQtyMinor = BigInt(200 + pick(100));
                holder.openingValueMinor = BigInt(100'000 + pick(100'000));
                holder.openingGodownId = godown_;
                items_.push_back(db.stockItems().insert(holder));
            }
            for (int v = 0; v < kVouchers; ++v) {
                // Of the 20 equally likely values, 0 to 8 give a purchase (45%), 9 to 18 a sale
                // (50%) and 19 a credit note (5%).
                const int kind = static_cast<int>(pick(20));
                const VoucherType type = kind < 9 ? VoucherType::purchase : kind < 19 ? VoucherType::sales : VoucherType::creditNote;
                const bool inward = type != VoucherType::sales;
                // Stays empty for a cash voucher. A purchase is always given a supplier; a sale or
                // credit note gets a customer three times in four.
                std::optional<std::int64_t> party;
                if (type == VoucherType::purchase) party = suppliers[static_cast<std::size_t>(pick(kSuppliers))];
                else if (pick(4) != 0) party = customers[static_cast<std::size_t>(pick(kCustomers))];
                // The day is drawn from 0 to 364, so vouchers are not inserted in date order and
                // ids say nothing about dates.
                auto holder = VouchersCompanion::insert(type, QStringLiteral("V%1").arg(v), yearStart.addDays(pick(365)), VoucherStatus::posted);
                holder.partyLedgerId = party;
                const auto voucher = db.vouchers().insert(holder);
                std::int64_t total = 0;
                for (int l = 0; l < kLinesPerVoucher; ++l) {
                    // The sign carries the direction: 1 to 20 units in, or -1 to -18 out. Inward
                    // and outward vouchers are equally likely, so on average slightly more comes
                    // in than goes out.
                    const std::int64_t quantity = (1 + pick(inward ? 20 : 18)) * (inward ? 1 : -1);
                    // Purchases cost 500 to 1,999 a unit, while sales and credit notes run from
                    // 800 to 2,299, so the average sale earns a margin but single ones can lose
                    // money.
                    const std::int64_t rate = (type == VoucherType::purchase ? 500 : 800) + pick(1'500);
                    // The amount is positive in either direction: -3 units at 1,200 give 3,600.
                    const std::int64_t amount = (quantity < 0 ? -quantity : quantity) * rate;
                    db.voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(
                        voucher, items_[static_cast<std::size_t>(pick(kItems))], godown_, quantity, rate, amount));
                    total += amount;
                }
                const std::int64_t counter = type == VoucherType::purchase ? purchases : sales_;
                const std::int64_t other = party.value_or(cash_);
                // Debits are positive. With a total of 3,600, a purchase books +3,600 to purchases
                // and -3,600 to the supplier, a sale -3,600 to sales and +3,600 to the customer or
                // cash, and a credit note reverses the sale's signs.
                const bool debitsCounter = type != VoucherType::sales;
                db.voucherEntries().insert(VoucherEntriesCompanion::insert(voucher, counter, debitsCounter ? total : -total, currency_));
                db.voucherEntries().insert(VoucherEntriesCompanion::insert(voucher, other, debitsCounter ? -total : total, currency_));
            }
        });
    }

    // Members are destroyed in reverse order, so the gate goes before the database it is built on,
    // and the database before the folders holding its file. Keep this order.
    TempFolders temp_;
    std::unique_ptr<AppDatabase> db_;
    QString path_;
    std::unique_ptr<VoucherRepository> gate_;
    std::vector<std::int64_t> items_;
    std::int64_t owner_ = 0, currency_ = 0, cash_ = 0, sales_ = 0, godown_ = 0;
    int posted_ = 0;
};

// The placeholder takes the start of the year in epoch seconds, which `bareRead` supplies.
const char* const kMarginRows =
    "SELECT l.stock_item_id, l.amount_minor, v.voucher_type, l.quantity_minor, l.rate_minor, v.party_ledger_id "
    "FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id "
    "WHERE v.status = 'posted' AND v.voucher_date >= ?";
const char* const kItemRows = "SELECT id, opening_qty_minor, opening_value_minor FROM stock_items";
// Has no date limit, so purchases of the whole file are read.
const char* const kPurchaseRows =
    "SELECT v.party_ledger_id, l.stock_item_id, v.voucher_date, l.quantity_minor, l.rate_minor, l.amount_minor "
    "FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id WHERE v.status = 'posted' AND v.voucher_type = 'purchase'";
const char* const kLedgerNames = "SELECT name, id FROM ledgers";
const char* const kItemNames = "SELECT name, id FROM stock_items";

// Uses a read-only connection of its own, so neither the application's database layer nor its
// cache plays a part in the figure.
double bareRead(const QString& path, const std::vector<const char*>& statements) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // A negative size is in KiB, not pages: 65,536 KiB is 64 MiB.
    sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    const sqlite3_int64 from = yearStart.toSecsSinceEpoch();
    const double ms = medianMilliseconds([&] { benchmark::DoNotOptimize(stepEveryRow(raw, statements, from)); });
    sqlite3_close(raw);
    return ms;
}

// Measured once and kept, so both margin benchmarks are set against the same figure. It is worked
// out as an argument, before the timed calls start and before that benchmark posts anything.
double marginFloor() {
    static const double ms = bareRead(MarginBook::instance().filePath(), {kMarginRows, kItemRows});
    return ms;
}
// Reads the shared company, not the copy that takes the postings, so journals never change this
// floor.
double supplierFloor() {
    static const double ms = bareRead(reports_company::ReportsCompany::instance().filePath(), {kPurchaseRows, kLedgerNames, kItemNames});
    return ms;
}

// What the margin tab works out, in its order.
void marginTab(AppDatabase& db) {
    benchmark::DoNotOptimize(MarginEngine::forCompany(db, OperatorRole::owner, yearStart, yearEnd));
    benchmark::DoNotOptimize(MarginEngine::byProduct(db, OperatorRole::owner, yearStart, yearEnd));
    benchmark::DoNotOptimize(MarginEngine::byCustomer(db, OperatorRole::owner, yearStart, yearEnd));
    benchmark::DoNotOptimize(MarginLeakageEngine::analyse(db, OperatorRole::owner, yearStart, yearEnd));
}
// A new object is made for each call, so nothing held in the object itself carries over to the
// next one.
void supplierAlerts(AppDatabase& db) { benchmark::DoNotOptimize(SupplierIntelligence(db).priceAlerts(OperatorRole::owner)); }

void BM_MarginTab_cold(benchmark::State& state) {
    timed_calls::cold(state, [] { return MarginBook::instance().openAnother(); }, marginTab, marginFloor());
}
void BM_MarginTab_afterPosting(benchmark::State& state) {
    MarginBook& book = MarginBook::instance();
    timed_calls::afterPosting(state, book.db(), [&book] { book.postSale(); }, marginTab, marginFloor());
}
void BM_SupplierAlerts_cold(benchmark::State& state) {
    timed_calls::cold(state, [] { return reports_company::ReportsCompany::instance().openAnother(); }, supplierAlerts, supplierFloor());
}
void BM_SupplierAlerts_afterPosting(benchmark::State& state) {
    // The journals go into this copy, which leaves the shared company as the cold benchmark and
    // the floor read it.
    reports_company::PostingCopy copy(QStringLiteral("company_7e5e0040"));
    timed_calls::afterPosting(state, copy.db(), [&copy] { copy.postJournal(); }, supplierAlerts, supplierFloor());
}

// Wall time is reported because CPU time of the calling thread would miss work done on other
// threads. By default benchmarks run in the order registered, so the cold margin run sees the book
// before any sale is posted.
BENCHMARK(BM_MarginTab_cold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// A fixed count keeps the number of postings, and so the size of the book, from depending on how
// fast the machine is.
BENCHMARK(BM_MarginTab_afterPosting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SupplierAlerts_cold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SupplierAlerts_afterPosting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
