/*
 * Defines the count line table and starts a companion from the count, the item and the quantity
 * found.
 */
#include "data/db/tables/physical_stock_count_lines_table.h"

// The pair forms one key, so item 7 can appear in counts 1 and 2 as separate entries. Both strings
// must match the SQL names in the column list.
KELVARO_DEFINE_TABLE(PhysicalStockCountLinesTable, PhysicalStockCountLine, PhysicalStockCountLinesCompanion,
                     "physical_stock_count_lines", KELVARO_PHYSICAL_STOCK_COUNT_LINES_COLUMNS, {},
                     {{QStringLiteral("count_id"), QStringLiteral("stock_item_id")}})

PhysicalStockCountLinesCompanion PhysicalStockCountLinesCompanion::insert(std::int64_t countId,
                                                                          std::int64_t stockItemId,
                                                                          BigInt countedQuantityMinor) {
    PhysicalStockCountLinesCompanion h;
    h.countId = countId;
    h.stockItemId = stockItemId;
    h.countedQuantityMinor = std::move(countedQuantityMinor);
    return h;
}
