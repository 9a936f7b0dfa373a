/*
 * Declares the types for one item's counted quantity within a physical stock count.
 */
#pragma once

#include "data/db/sql/table.h"

/* A line has no godown column; the place comes from the count it refers to, so lines for two
   godowns need two counts. Only the counted figure is stored, not the expected one. */
#define KELVARO_PHYSICAL_STOCK_COUNT_LINES_COLUMNS(C)                                       \
    C(id, std::int64_t, "id", col::autoId())                                                \
    C(countId, std::int64_t, "count_id", col::plain().references("physical_stock_counts"))  \
    C(stockItemId, std::int64_t, "stock_item_id", col::plain().references("stock_items"))   \
    C(countedQuantityMinor, BigInt, "counted_quantity_minor", col::plain())

KELVARO_ROW(PhysicalStockCountLine, KELVARO_PHYSICAL_STOCK_COUNT_LINES_COLUMNS)
KELVARO_HOLDER(PhysicalStockCountLinesCompanion, KELVARO_PHYSICAL_STOCK_COUNT_LINES_COLUMNS,
    static PhysicalStockCountLinesCompanion insert(std::int64_t countId, std::int64_t stockItemId,
                                                   BigInt countedQuantityMinor);)
KELVARO_TABLE(PhysicalStockCountLinesTable, PhysicalStockCountLine, PhysicalStockCountLinesCompanion)
