/*
 * Backs the stock item table, builds holders for new items and merges partial changes into a row
 * in memory.
 */
#include "data/db/tables/stock_items_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(StockItemsTable, StockItem, StockItemsCompanion, "stock_items", KELVARO_STOCK_ITEMS_COLUMNS)

StockItemsCompanion StockItemsCompanion::insert(QString name, std::int64_t unitId) {
    StockItemsCompanion h;
    h.name = std::move(name);
    h.unitId = unitId;
    return h;
}

// Works on a copy and writes nothing to the database.
StockItem StockItem::copyWith(const StockItemsCompanion& changes) const {
    StockItem copy = *this;
    KELVARO_STOCK_ITEMS_COLUMNS(KELVARO_APPLY_PRESENT_ENTRY)
    return copy;
}
