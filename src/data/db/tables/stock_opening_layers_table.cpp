/*
 * Backs the table of opening stock layers and builds the holder for a new layer.
 */
#include "data/db/tables/stock_opening_layers_table.h"

KELVARO_DEFINE_TABLE(StockOpeningLayersTable, StockOpeningLayer, StockOpeningLayersCompanion, "stock_opening_layers",
                     KELVARO_STOCK_OPENING_LAYERS_COLUMNS)

StockOpeningLayersCompanion StockOpeningLayersCompanion::insert(std::int64_t stockItemId, BigInt quantityMinor,
                                                                BigInt rateMinor, QDateTime layerDate) {
    // batchNumber and expiryDate stay absent; callers that track batches set them on the result.
    StockOpeningLayersCompanion h;
    h.stockItemId = stockItemId;
    h.quantityMinor = std::move(quantityMinor);
    h.rateMinor = std::move(rateMinor);
    h.layerDate = std::move(layerDate);
    return h;
}
