/*
 * Backs the table that ties reconciled bank lines to vouchers, and supplies the factory that fills
 * a new link with both ids and the amount applied between them.
 */
#include "data/db/tables/reconciled_bank_line_vouchers_table.h"

// The last argument groups the two link columns by SQL name, so renaming either one in the column
// list means changing it here too.
KELVARO_DEFINE_TABLE(ReconciledBankLineVouchersTable, ReconciledBankLineVoucher, ReconciledBankLineVouchersCompanion,
                     "reconciled_bank_line_vouchers", KELVARO_RECONCILED_BANK_LINE_VOUCHERS_COLUMNS, {},
                     {{QStringLiteral("reconciled_bank_line_id"), QStringLiteral("voucher_id")}})

ReconciledBankLineVouchersCompanion ReconciledBankLineVouchersCompanion::insert(std::int64_t reconciledBankLineId,
                                                                                std::int64_t voucherId,
                                                                                BigInt appliedAmountMinor) {
    ReconciledBankLineVouchersCompanion h;
    h.reconciledBankLineId = reconciledBankLineId;
    h.voucherId = voucherId;
    h.appliedAmountMinor = std::move(appliedAmountMinor);
    return h;
}
