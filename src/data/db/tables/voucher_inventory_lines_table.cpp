/*
 * Backs the table of stock lines on vouchers, and builds the holder for a new line from its item,
 * godown and figures.
 */
#include "data/db/tables/voucher_inventory_lines_table.h"

KELVARO_DEFINE_TABLE(VoucherInventoryLinesTable, VoucherInventoryLine, VoucherInventoryLinesCompanion,
                     "voucher_inventory_lines", KELVARO_VOUCHER_INVENTORY_LINES_COLUMNS)

VoucherInventoryLinesCompanion VoucherInventoryLinesCompanion::insert(std::int64_t voucherId, std::int64_t stockItemId,
                                                                      std::int64_t godownId, BigInt quantityMinor,
                                                                      BigInt rateMinor, BigInt amountMinor) {
    // The amount is stored as passed, not computed from quantity and rate, so the caller works it
    // out and does any rounding.
    VoucherInventoryLinesCompanion h;
    h.voucherId = voucherId;
    h.stockItemId = stockItemId;
    h.godownId = godownId;
    h.quantityMinor = std::move(quantityMinor);
    h.rateMinor = std::move(rateMinor);
    h.amountMinor = std::move(amountMinor);
    return h;
}
