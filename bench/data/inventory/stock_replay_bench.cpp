// Stock replays over a company of realistic size: 1,000 items at 10 locations with 100,000
// movements in a year (purchases, sales, returns, transfers, production runs and counts). The
// database read and the replays in memory are timed apart, and a raw SQLite loop over the same
// voucher stock lines gives the floor of the read.

#include "data/inventory/location_replay.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_book_reader.h"
#include "data/inventory/valuation_engine.h"
#include "data/inventory/valuation_replay.h"
#include "support/test_company.h"

#include <QDate>
#include <QDateTime>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>

namespace {

constexpr int kItems = 1000;
constexpr int kGodowns = 10;
constexpr int kLinesPerVoucher = 5;
constexpr int kVoucherLines = 95'000;
constexpr int kTransfers = 1'500;
constexpr int kRuns = 300;
constexpr int kComponentsPerRun = 3;
constexpr int kCounts = 50;
constexpr int kItemsPerCount = 10;

// The company file, written once per run of the benchmark program.
class StockCompany {
public:
    static StockCompany& instance() {
        static StockCompany company;
        return company;
    }

    AppDatabase& db() { return company_.db(); }
    const QString& filePath() const { return path_; }
    const std::vector<StockItem>& items() const { return items_; }
    std::int64_t movementCount() const { return movements_; }

private:
    StockCompany() {
        std::mt19937_64 random(11);
        const auto pick = [&random](int count) { return static_cast<std::int64_t>(random() % count); };
        const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
        const auto dayOf = [&](std::int64_t day) { return yearStart.addDays(day); };
        AppDatabase& db = company_.db();
        db.transaction([&] {
            const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
            std::vector<std::int64_t> godowns;
            for (int g = 0; g < kGodowns; ++g) godowns.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("G%1").arg(g))));
            std::vector<std::int64_t> itemIds;
            for (int i = 0; i < kItems; ++i) {
                auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit);
                holder.costingMethod = i % 5 == 0 ? CostingMethod::weightedAverage : CostingMethod::fifo;
                holder.openingQtyMinor = BigInt(100 + pick(50));
                holder.openingValueMinor = BigInt(10'000 + pick(90'000));
                holder.openingGodownId = godowns[i % kGodowns];
                itemIds.push_back(db.stockItems().insert(holder));
            }
            for (int v = 0; v < kVoucherLines / kLinesPerVoucher; ++v) {
                // Purchases, sales and a few notes, each on its own day of the year.
                const int kind = static_cast<int>(pick(20));
                const VoucherType type = kind < 9 ? VoucherType::purchase
                                         : kind < 18 ? VoucherType::sales
                                         : kind == 18 ? VoucherType::creditNote
                                                      : VoucherType::debitNote;
                const bool inward = type == VoucherType::purchase || type == VoucherType::creditNote;
                const auto voucher = db.vouchers().insert(
                    VouchersCompanion::insert(type, QStringLiteral("V%1").arg(v), dayOf(pick(365)), VoucherStatus::posted));
                for (int l = 0; l < kLinesPerVoucher; ++l) {
                    const std::int64_t quantity = (1 + pick(inward ? 20 : 18)) * (inward ? 1 : -1);
                    const std::int64_t rate = 500 + pick(2'000);
                    db.voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(
                        voucher, itemIds[pick(kItems)], godowns[pick(kGodowns)], quantity, rate, BigInt(quantity < 0 ? -quantity : quantity) * rate));
                    ++movements_;
                }
            }
            for (int t = 0; t < kTransfers; ++t) {
                const std::int64_t from = pick(kGodowns);
                db.stockTransfers().insert(StockTransfersCompanion::insert(itemIds[pick(kItems)], godowns[from],
                                                                           godowns[(from + 1 + pick(kGodowns - 1)) % kGodowns], 1 + pick(5),
                                                                           dayOf(pick(365)).addSecs(pick(86'000)), QStringLiteral("TRF"), 1));
                movements_ += 2;
            }
            // Runs make the last hundred items from the first nine hundred, so the made-from graph
            // has no loop.
            for (int r = 0; r < kRuns; ++r) {
                auto holder = ProductionRunsCompanion::insert(QStringLiteral("MFG-%1").arg(r), dayOf(pick(365)), itemIds[900 + pick(100)],
                                                              1 + pick(10), godowns[pick(kGodowns)], 1);
                holder.additionalCostMinor = BigInt(pick(5'000));
                const auto run = db.productionRuns().insert(holder);
                for (int c = 0; c < kComponentsPerRun; ++c) {
                    db.productionRunComponents().insert(
                        ProductionRunComponentsCompanion::insert(run, itemIds[pick(900)], godowns[pick(kGodowns)], 1 + pick(10)));
                }
                movements_ += 1 + kComponentsPerRun;
            }
            for (int c = 0; c < kCounts; ++c) {
                const auto count = db.physicalStockCounts().insert(
                    PhysicalStockCountsCompanion::insert(QStringLiteral("PS-%1").arg(c), dayOf(pick(365)), godowns[pick(kGodowns)], 1));
                for (int i = 0; i < kItemsPerCount; ++i) {
                    db.physicalStockCountLines().insert(
                        PhysicalStockCountLinesCompanion::insert(count, itemIds[(c * kItemsPerCount + i) % kItems], pick(60)));
                    ++movements_;
                }
            }
        });
        items_ = db.stockItems().select();
        path_ = db.filePath();
    }

    TestCompany company_;
    std::vector<StockItem> items_;
    QString path_;
    std::int64_t movements_ = 0;
};

StockBook readWholeBook(AppDatabase& db) {
    return db.onWorker([&db] {
        StockBookReader reader(db);
        StockBook book;
        book.items = reader.items(std::nullopt);
        book.voucherLines = reader.voucherLines(std::nullopt, std::nullopt);
        book.openingLayers = reader.openingLayers();
        book.transfers = reader.transfers(std::nullopt, std::nullopt);
        book.runs = reader.runs(std::nullopt);
        book.countLines = reader.countLines(std::nullopt, std::nullopt);
        return book;
    });
}

void reportMovements(benchmark::State& state) {
    state.counters["movements"] = static_cast<double>(StockCompany::instance().movementCount());
    state.SetItemsProcessed(state.iterations() * StockCompany::instance().movementCount());
}

// Every stock row of the file through the reader: the database side of a full replay.
void BM_ReadStockBookFromFile(benchmark::State& state) {
    AppDatabase& db = StockCompany::instance().db();
    for (auto _ : state) benchmark::DoNotOptimize(readWholeBook(db));
    reportMovements(state);
}

// The floor of that read: the voucher stock lines joined to their vouchers through raw SQLite,
// the bulk of the rows, without building anything.
void BM_RawSqliteVoucherLines(benchmark::State& state) {
    const QString path = StockCompany::instance().filePath();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT l.id, l.stock_item_id, l.godown_id, v.voucher_type, v.voucher_date, l.quantity_minor, l.rate_minor, "
                       "l.batch_number, l.expiry_date FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id "
                       "WHERE v.status = 'posted' ORDER BY v.voucher_date, l.id",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        std::int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) sum += sqlite3_column_int64(statement, 5);
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    reportMovements(state);
}

// The location replay of every item in memory, with the lowest balances from mid-year.
void BM_LocationReplayInMemory(benchmark::State& state) {
    const StockBook book = readWholeBook(StockCompany::instance().db());
    const StockInstant midYear = StockInstant::fromDateTime(QDateTime(QDate(2025, 7, 1), QTime(0, 0)));
    for (auto _ : state) benchmark::DoNotOptimize(LocationReplay::replay(book, book.items, midYear));
    reportMovements(state);
}

// The valuation of every item in memory, count differences included.
void BM_ValuationReplayInMemory(benchmark::State& state) {
    const StockBook book = readWholeBook(StockCompany::instance().db());
    const ValuationPeriod period = ValuationPeriod::between(QDateTime(QDate(2025, 4, 1), QTime(0, 0)), QDateTime(QDate(2025, 6, 30), QTime(23, 59)));
    for (auto _ : state) benchmark::DoNotOptimize(ValuationReplay::replayAll(book, book.items, period));
    reportMovements(state);
}

// What callers pay: read and replay, end to end.
void BM_LocationStockEngineReplayAll(benchmark::State& state) {
    AppDatabase& db = StockCompany::instance().db();
    for (auto _ : state) benchmark::DoNotOptimize(LocationStockEngine::replayAll(db));
    reportMovements(state);
}

void BM_InventoryValuationEngineValuateAll(benchmark::State& state) {
    StockCompany& company = StockCompany::instance();
    for (auto _ : state) benchmark::DoNotOptimize(InventoryValuationEngine::valuateAll(company.db(), company.items()));
    reportMovements(state);
}

BENCHMARK(BM_ReadStockBookFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqliteVoucherLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocationReplayInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValuationReplayInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocationStockEngineReplayAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InventoryValuationEngineValuateAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
