#include "data/inventory/stock_quantity_cache.h"

#include "data/db/app_database.h"
#include "data/inventory/checked_int64.h"
#include "data/inventory/location_replay.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_book.h"

#include <unordered_map>

std::map<std::int64_t, BigInt> StockQuantityCache::onHand(AppDatabase& db, const std::set<std::int64_t>& stockItemIds) {
    std::map<std::int64_t, BigInt> onHand;
    if (stockItemIds.empty()) return onHand;
    for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db, {.stockItemIds = stockItemIds})) {
        onHand.emplace(itemId, stock.totalMinor());
    }
    return onHand;
}

std::map<std::int64_t, BigInt> StockQuantityCache::onHandOfEveryItem(const StockBook& book) {
    std::map<std::int64_t, BigInt> onHand;
    // A count sets a location's quantity at its moment, which only the replay in order can follow.
    if (!book.countLines.empty()) {
        for (const auto& [itemId, stock] : LocationReplay::replay(book, book.items)) onHand.emplace(itemId, stock.totalMinor());
        return onHand;
    }
    // Otherwise each item holds its opening quantity plus every movement in or out of it: the
    // order of the movements cannot matter to a total, and a transfer moves stock between two
    // locations of the same item, leaving the total as it was. Sums of 64-bit quantities cannot
    // leave 128 bits for any number of movements a file can hold.
    std::unordered_map<std::int64_t, __int128> totals;
    for (const StockBook::Item& item : book.items) totals.emplace(item.id, CheckedInt64::fromBigInt(item.openingQtyMinor).value());
    const auto add = [&totals](std::int64_t itemId, std::int64_t quantity) {
        const auto found = totals.find(itemId);
        if (found != totals.end()) found->second += quantity;
    };
    for (const StockBook::VoucherLine& line : book.voucherLines) add(line.stockItemId, line.quantityMinor);
    for (const StockBook::Run& run : book.runs) {
        add(run.finishedItemId, run.quantityMinor);
        for (const StockBook::RunComponent& component : run.components) add(component.componentItemId, -component.quantityMinor);
    }
    for (const auto& [itemId, total] : totals) onHand.emplace(itemId, toBigInt(total));
    return onHand;
}

void StockQuantityCache::refresh(AppDatabase& db, const std::set<std::int64_t>& stockItemIds) {
    const auto quantities = onHand(db, stockItemIds);
    db.onWorker([&] {
        for (const auto& [itemId, quantity] : quantities) {
            StockItemsCompanion change;
            change.currentQtyMinor = quantity;
            db.stockItems().update(change, QStringLiteral("WHERE id = ?"), {itemId});
        }
    });
}
