/*
 * Backs the table of stock movements between godowns, and builds the holder for a new transfer
 * from its required values.
 */
#include "data/db/tables/stock_transfers_table.h"

KELVARO_DEFINE_TABLE(StockTransfersTable, StockTransfer, StockTransfersCompanion, "stock_transfers",
                     KELVARO_STOCK_TRANSFERS_COLUMNS)

StockTransfersCompanion StockTransfersCompanion::insert(std::int64_t stockItemId, std::int64_t fromGodownId,
                                                        std::int64_t toGodownId, BigInt quantityMinor,
                                                        QDateTime transferDate, QString voucherNumber,
                                                        std::int64_t operatorId) {
    // The item, source and destination ids share one integer type, so the compiler won't notice
    // swapped arguments; the order is item, from, to.
    StockTransfersCompanion h;
    h.stockItemId = stockItemId;
    h.fromGodownId = fromGodownId;
    h.toGodownId = toGodownId;
    h.quantityMinor = std::move(quantityMinor);
    h.transferDate = std::move(transferDate);
    h.voucherNumber = std::move(voucherNumber);
    h.operatorId = operatorId;
    return h;
}
