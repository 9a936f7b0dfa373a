/*
 * Declares the link rows between reconciled bank lines and vouchers. One column list feeds the row
 * type, the insert/update holder and the table, so the three can't drift apart when a column
 * changes.
 */
#pragma once

#include "data/db/sql/table.h"

/* The amount belongs to the link and not to either side, so a line of 1000 can be stored as 600
   against one voucher and 400 against another. */
#define KELVARO_RECONCILED_BANK_LINE_VOUCHERS_COLUMNS(C)                                                                \
    C(id, std::int64_t, "id", col::autoId())                                                                            \
    C(reconciledBankLineId, std::int64_t, "reconciled_bank_line_id", col::plain().references("reconciled_bank_lines"))  \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))                                       \
    C(appliedAmountMinor, BigInt, "applied_amount_minor", col::plain())

KELVARO_ROW(ReconciledBankLineVoucher, KELVARO_RECONCILED_BANK_LINE_VOUCHERS_COLUMNS)
KELVARO_HOLDER(ReconciledBankLineVouchersCompanion, KELVARO_RECONCILED_BANK_LINE_VOUCHERS_COLUMNS,
    static ReconciledBankLineVouchersCompanion insert(std::int64_t reconciledBankLineId, std::int64_t voucherId,
                                                      BigInt appliedAmountMinor);)
KELVARO_TABLE(ReconciledBankLineVouchersTable, ReconciledBankLineVoucher, ReconciledBankLineVouchersCompanion)
