/*
 * Describes a stock line of a reference voucher and the two ways to get a holder for it. insert()
 * starts a new line from its required values, while toCompanion() turns a row already read into a
 * holder that can be written again.
 */
#pragma once

#include "data/db/sql/table.h"

// Rate and godown may be NULL here, so a line can state just an item and a quantity.
#define KELVARO_REFERENCE_VOUCHER_LINES_COLUMNS(C)                                             \
    C(id, std::int64_t, "id", col::autoId())                                                   \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))              \
    C(stockItemId, std::int64_t, "stock_item_id", col::plain().references("stock_items"))      \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())                                   \
    C(rateMinor, std::optional<BigInt>, "rate_minor", col::plain())                            \
    C(godownId, std::optional<std::int64_t>, "godown_id", col::plain().references("godowns"))  \
    C(lineOrder, std::int64_t, "line_order", col::plain().defaultValue(0))

// The row's toCompanion() names the holder before the holder is defined; a forward declaration is
// enough for a return type in a declaration.
struct ReferenceVoucherLinesCompanion;
KELVARO_ROW(ReferenceVoucherLine, KELVARO_REFERENCE_VOUCHER_LINES_COLUMNS,
    // A holder with every column present, NULLs included: the year close re-inserts the lines of
    // open orders with it.
    ReferenceVoucherLinesCompanion toCompanion() const;)
KELVARO_HOLDER(ReferenceVoucherLinesCompanion, KELVARO_REFERENCE_VOUCHER_LINES_COLUMNS,
    static ReferenceVoucherLinesCompanion insert(std::int64_t voucherId, std::int64_t stockItemId,
                                                 BigInt quantityMinor);)
KELVARO_TABLE(ReferenceVoucherLinesTable, ReferenceVoucherLine, ReferenceVoucherLinesCompanion)
