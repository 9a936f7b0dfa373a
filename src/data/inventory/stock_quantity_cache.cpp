#include "data/inventory/stock_quantity_cache.h"

#include "data/db/app_database.h"
#include "data/inventory/checked_int64.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_book_reader.h"

#include <unordered_map>

namespace {

// Sums of 64-bit quantities cannot leave 128 bits for any number of movements a file can hold.
using Wide = __int128;

// Every item's opening quantity plus each movement in or out of it. Without counts the order of
// the movements cannot matter to a total, and a transfer moves stock between two locations of the
// same item, so it leaves the total as it was: sums read in stored order give what the replay
// gives, without reading every line in date order and keeping it.
std::map<std::int64_t, BigInt> summedOnHand(AppDatabase& db) {
    return db.onWorker([&] {
        std::unordered_map<std::int64_t, Wide> totals;
        for (const StockBook::Item& item : StockBookReader(db).items(std::nullopt)) {
            totals.emplace(item.id, CheckedInt64::fromBigInt(item.openingQtyMinor).value());
        }
        const auto add = [&totals](std::int64_t itemId, std::int64_t quantity) {
            const auto found = totals.find(itemId);
            if (found != totals.end()) found->second += quantity;
        };
        if (!totals.empty()) {
            db.customSelectEachInPlace(QStringLiteral("SELECT l.stock_item_id, l.quantity_minor FROM voucher_inventory_lines l "
                                                      "CROSS JOIN vouchers v ON v.id = l.voucher_id WHERE v.status = ?"),
                                       {enumName(VoucherStatus::posted)},
                                       [&add](const RowCursor& row) { add(row.integer(0), row.value(1).integer()); });
            db.customSelectEach(QStringLiteral("SELECT finished_item_id, quantity_minor FROM production_runs"), {},
                                [&add](const ResultRow& row) { add(row.at(0).integer(), row.at(1).integer()); });
            db.customSelectEach(QStringLiteral("SELECT component_item_id, quantity_minor FROM production_run_components "
                                               "WHERE run_id IN (SELECT id FROM production_runs)"),
                                {}, [&add](const ResultRow& row) { add(row.at(0).integer(), -row.at(1).integer()); });
        }
        std::map<std::int64_t, BigInt> onHand;
        for (const auto& [itemId, total] : totals) onHand.emplace(itemId, toBigInt(total));
        return onHand;
    });
}

}  // namespace

std::map<std::int64_t, BigInt> StockQuantityCache::onHand(AppDatabase& db, const std::set<std::int64_t>& stockItemIds) {
    std::map<std::int64_t, BigInt> onHand;
    if (stockItemIds.empty()) return onHand;
    for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db, {.stockItemIds = stockItemIds})) {
        onHand.emplace(itemId, stock.totalMinor());
    }
    return onHand;
}

std::map<std::int64_t, BigInt> StockQuantityCache::onHandOfEveryItem(AppDatabase& db) {
    // A count sets a location's quantity at its moment, which only the replay in order can follow.
    if (LocationStockEngine::anyCountRecorded(db)) {
        std::map<std::int64_t, BigInt> onHand;
        for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db)) onHand.emplace(itemId, stock.totalMinor());
        return onHand;
    }
    return summedOnHand(db);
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
