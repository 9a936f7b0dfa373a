/*
 * Describes a stock movement line on a voucher, priced and placed in a godown. Unlike the lines of
 * reference vouchers, a line here must have both a rate and a godown.
 */
#pragma once

#include "data/db/sql/table.h"

/* Quantity, rate and amount are all stored, so an update to one of them must bring the others into
   line itself. Batch number and expiry date are NULL for stock that isn't tracked by batch. */
#define KELVARO_VOUCHER_INVENTORY_LINES_COLUMNS(C)                                         \
    C(id, std::int64_t, "id", col::autoId())                                               \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))          \
    C(stockItemId, std::int64_t, "stock_item_id", col::plain().references("stock_items"))  \
    C(godownId, std::int64_t, "godown_id", col::plain().references("godowns"))             \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())                               \
    C(rateMinor, BigInt, "rate_minor", col::plain())                                       \
    C(amountMinor, BigInt, "amount_minor", col::plain())                                   \
    C(batchNumber, std::optional<QString>, "batch_number", col::plain())                   \
    C(expiryDate, std::optional<QDateTime>, "expiry_date", col::plain())

KELVARO_ROW(VoucherInventoryLine, KELVARO_VOUCHER_INVENTORY_LINES_COLUMNS)
KELVARO_HOLDER(VoucherInventoryLinesCompanion, KELVARO_VOUCHER_INVENTORY_LINES_COLUMNS,
    static VoucherInventoryLinesCompanion insert(std::int64_t voucherId, std::int64_t stockItemId,
                                                 std::int64_t godownId, BigInt quantityMinor, BigInt rateMinor,
                                                 BigInt amountMinor);)
KELVARO_TABLE(VoucherInventoryLinesTable, VoucherInventoryLine, VoucherInventoryLinesCompanion)
