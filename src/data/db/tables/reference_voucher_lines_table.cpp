/*
 * Backs the table of stock lines on reference vouchers, with one factory for new lines and one
 * conversion from a stored row.
 */
#include "data/db/tables/reference_voucher_lines_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(ReferenceVoucherLinesTable, ReferenceVoucherLine, ReferenceVoucherLinesCompanion,
                     "reference_voucher_lines", KELVARO_REFERENCE_VOUCHER_LINES_COLUMNS)

ReferenceVoucherLinesCompanion ReferenceVoucherLinesCompanion::insert(std::int64_t voucherId, std::int64_t stockItemId,
                                                                      BigInt quantityMinor) {
    ReferenceVoucherLinesCompanion h;
    h.voucherId = voucherId;
    h.stockItemId = stockItemId;
    h.quantityMinor = std::move(quantityMinor);
    return h;
}

// Expands the column list into one assignment per column, so a column added to the list is copied
// without a change here. The id is copied as well.
ReferenceVoucherLinesCompanion ReferenceVoucherLine::toCompanion() const {
    ReferenceVoucherLinesCompanion h;
    KELVARO_REFERENCE_VOUCHER_LINES_COLUMNS(KELVARO_COPY_TO_HOLDER)
    return h;
}
