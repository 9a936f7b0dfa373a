/*
 * Backs the voucher table, builds holders for new vouchers and turns stored rows back into
 * holders.
 */
#include "data/db/tables/vouchers_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(VouchersTable, Voucher, VouchersCompanion, "vouchers", KELVARO_VOUCHERS_COLUMNS)

VouchersCompanion VouchersCompanion::insert(VoucherType voucherType, QString voucherNumber, QDateTime voucherDate,
                                            VoucherStatus status) {
    VouchersCompanion h;
    h.voucherType = voucherType;
    h.voucherNumber = std::move(voucherNumber);
    h.voucherDate = std::move(voucherDate);
    h.status = status;
    return h;
}

// The copy takes in the id and the sync entries, so a caller that wants a new identity must
// replace them before inserting.
VouchersCompanion Voucher::toCompanion() const {
    VouchersCompanion h;
    KELVARO_VOUCHERS_COLUMNS(KELVARO_COPY_TO_HOLDER)
    return h;
}
