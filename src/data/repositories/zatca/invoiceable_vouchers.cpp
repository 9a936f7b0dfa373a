/*
 * Selects the vouchers in a single query, with one NOT EXISTS test against vouchers itself for
 * reversals and one against zatca_invoices.
 */
#include "data/repositories/zatca/invoiceable_vouchers.h"

#include "data/db/app_database.h"

std::vector<Voucher> invoiceableVouchers(AppDatabase& db) {
    const QString posted = enumName(VoucherStatus::posted);
    // The bound values must follow the order of the question marks: two types, the voucher's
    // status, the reversing voucher's status, then rejected. A reversal counts only once posted,
    // and is matched by number and type only when it has no id.
    return db.vouchers().select(
        QStringLiteral("WHERE voucher_type IN (?, ?) AND status = ? AND reversal_of_voucher_id IS NULL "
                       "AND reversal_of_voucher_number IS NULL "
                       "AND NOT EXISTS (SELECT 1 FROM vouchers r WHERE r.status = ? AND (r.reversal_of_voucher_id = vouchers.id "
                       "OR (r.reversal_of_voucher_id IS NULL AND r.reversal_of_voucher_number = vouchers.voucher_number "
                       "AND r.voucher_type = vouchers.voucher_type))) "
                       "AND NOT EXISTS (SELECT 1 FROM zatca_invoices z WHERE z.voucher_id = vouchers.id AND z.clearance_status <> ?) "
                       "ORDER BY voucher_date, id"),
        {enumName(VoucherType::sales), enumName(VoucherType::creditNote), posted, posted,
         enumName(ZatcaClearanceStatus::rejected)});
}
