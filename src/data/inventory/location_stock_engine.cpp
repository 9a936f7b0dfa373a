/*
 * Reads the items and movements a replay needs through `onWorker`, then hands them to
 * `LocationReplay` as a plain `StockBook`. The single-item query is a full replay narrowed to that
 * item.
 */
#include "data/inventory/location_stock_engine.h"

#include "data/db/app_database.h"
#include "data/inventory/location_replay.h"
#include "data/inventory/stock_book_reader.h"

std::map<std::int64_t, ItemLocationStock> LocationStockEngine::replayAll(AppDatabase& db, const LocationReplayOptions& options) {
    if (options.stockItemIds && options.stockItemIds->empty()) return {};
    StockBookReader::ItemIds itemIds;
    // Stays unset when no items were named, which the reader takes as no filter.
    if (options.stockItemIds) itemIds.emplace(options.stockItemIds->begin(), options.stockItemIds->end());

    // All the reads sit in one `onWorker` job; the replay needs only the rows it returns and runs
    // afterwards.
    StockBook book = db.onWorker([&] {
        StockBookReader reader(db);
        StockBook read;
        read.items = reader.items(itemIds);
        // Without items there is nothing to apply movements to, so the other queries are skipped.
        if (read.items.empty()) return read;
        read.voucherLines = reader.voucherLines(itemIds, options.asOf);
        read.transfers = reader.transfers(itemIds, options.asOf);
        read.runs = reader.runs(options.asOf, itemIds);
        read.countLines = reader.countLines(itemIds, options.asOf);
        return read;
    });
    if (book.items.empty()) return {};
    std::optional<StockInstant> lowestFrom;
    if (options.lowestFrom) lowestFrom = StockInstant::fromDateTime(*options.lowestFrom);
    return LocationReplay::replay(book, book.items, lowestFrom);
}

GodownQuantities LocationStockEngine::quantityByGodown(AppDatabase& db, std::int64_t stockItemId) {
    const auto stock = replayAll(db, {.stockItemIds = std::set<std::int64_t>{stockItemId}});
    const auto found = stock.find(stockItemId);
    return found == stock.end() ? GodownQuantities() : found->second.balanceByGodown;
}

bool LocationStockEngine::anyCountRecorded(AppDatabase& db) {
    return db.onWorker([&] { return StockBookReader(db).anyCountRecorded(); });
}
