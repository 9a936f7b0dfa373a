/*
 * Describes opening stock as dated layers, each with its own quantity and rate, so that one item
 * can hold stock acquired at different prices.
 */
#pragma once

#include "data/db/sql/table.h"

/* Two layers of one item, say 10 at 500 and 5 at 600, are two rows sharing a stockItemId. No total
   is stored here, and nothing in this list ties the layers to the opening figures on the item. */
#define KELVARO_STOCK_OPENING_LAYERS_COLUMNS(C)                                            \
    C(id, std::int64_t, "id", col::autoId())                                               \
    C(stockItemId, std::int64_t, "stock_item_id", col::plain().references("stock_items"))  \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())                               \
    C(rateMinor, BigInt, "rate_minor", col::plain())                                       \
    C(layerDate, QDateTime, "layer_date", col::plain())                                    \
    C(batchNumber, std::optional<QString>, "batch_number", col::plain())                   \
    C(expiryDate, std::optional<QDateTime>, "expiry_date", col::plain())

KELVARO_ROW(StockOpeningLayer, KELVARO_STOCK_OPENING_LAYERS_COLUMNS)
KELVARO_HOLDER(StockOpeningLayersCompanion, KELVARO_STOCK_OPENING_LAYERS_COLUMNS,
    static StockOpeningLayersCompanion insert(std::int64_t stockItemId, BigInt quantityMinor, BigInt rateMinor,
                                              QDateTime layerDate);)
KELVARO_TABLE(StockOpeningLayersTable, StockOpeningLayer, StockOpeningLayersCompanion)
