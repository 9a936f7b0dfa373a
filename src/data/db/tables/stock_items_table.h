/*
 * Describes stock items with their unit, costing choice, opening figures and current quantity. Two
 * types work together: the row holds a full set of values, and the holder marks each value as
 * present or absent. copyWith() lays such a holder over a row.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

// Opening and current quantity are separate columns that both default to 0. Changing one doesn't
// move the other: copyWith() with only openingQtyMinor set to 50 leaves a currentQtyMinor of 0 at
// 0.
#define KELVARO_STOCK_ITEMS_COLUMNS(C)                                                                        \
    C(id, std::int64_t, "id", col::autoId())                                                                  \
    C(name, QString, "name", col::plain())                                                                    \
    C(unitId, std::int64_t, "unit_id", col::plain().references("units"))                                      \
    C(costingMethod, std::optional<CostingMethod>, "costing_method", col::plain())                            \
    C(openingQtyMinor, BigInt, "opening_qty_minor", col::plain().defaultValue(0))                             \
    C(openingValueMinor, BigInt, "opening_value_minor", col::plain().defaultValue(0))                         \
    C(currentQtyMinor, BigInt, "current_qty_minor", col::plain().defaultValue(0))                             \
    C(openingGodownId, std::optional<std::int64_t>, "opening_godown_id", col::plain().references("godowns"))  \
    C(maintainBatches, bool, "maintain_batches", col::plain().defaultValue(false))                            \
    C(reorderLevelMinor, std::optional<BigInt>, "reorder_level_minor", col::plain())

// Declared ahead because copyWith() in the row takes the holder by reference.
struct StockItemsCompanion;
KELVARO_ROW(StockItem, KELVARO_STOCK_ITEMS_COLUMNS,
    // A copy with the present entries of `changes` put in place of the row's own values.
    StockItem copyWith(const StockItemsCompanion& changes) const;)
KELVARO_HOLDER(StockItemsCompanion, KELVARO_STOCK_ITEMS_COLUMNS,
    static StockItemsCompanion insert(QString name, std::int64_t unitId);)
KELVARO_TABLE(StockItemsTable, StockItem, StockItemsCompanion)
