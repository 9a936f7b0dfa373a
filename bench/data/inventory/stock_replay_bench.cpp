// Stock replays over a company of realistic size: 1,000 items at 10 locations with 100,000
// movements in a year (purchases, sales, returns, transfers, production runs and counts). The
// database read and the replays in memory are timed apart, and a raw SQLite loop over the same
// voucher stock lines gives the floor of the read.

#include "data/inventory/location_replay.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_book_reader.h"
#include "data/inventory/valuation_engine.h"
#include "data/inventory/valuation_replay.h"
#include "support/large_stock_book.h"
#include "support/test_company.h"

#include <QDate>
#include <QDateTime>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>

namespace {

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
        AppDatabase& db = company_.db();
        movements_ = large_stock_book::write(db);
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
