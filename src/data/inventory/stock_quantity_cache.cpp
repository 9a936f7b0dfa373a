#include "data/inventory/stock_quantity_cache.h"

#include "data/db/app_database.h"
#include "data/inventory/location_stock_engine.h"

std::map<std::int64_t, BigInt> StockQuantityCache::onHand(AppDatabase& db, const std::set<std::int64_t>& stockItemIds) {
    std::map<std::int64_t, BigInt> onHand;
    if (stockItemIds.empty()) return onHand;
    for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db, {.stockItemIds = stockItemIds})) {
        onHand.emplace(itemId, stock.totalMinor());
    }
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
