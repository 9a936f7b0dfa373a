/*
 * Declares the brought_forward_bank_items table, which records an amount against a voucher and a
 * ledger.
 */
#pragma once

#include "data/db/sql/table.h"

/* There is no generated id here, unlike the other tables in this group. A row is tied to its
   voucher through voucher_id, which must refer to a stored voucher. */
#define KELVARO_BROUGHT_FORWARD_BANK_ITEMS_COLUMNS(C)                              \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))  \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().references("ledgers"))     \
    C(amountMinor, BigInt, "amount_minor", col::plain())

KELVARO_ROW(BroughtForwardBankItem, KELVARO_BROUGHT_FORWARD_BANK_ITEMS_COLUMNS)
KELVARO_HOLDER(BroughtForwardBankItemsCompanion, KELVARO_BROUGHT_FORWARD_BANK_ITEMS_COLUMNS,
    static BroughtForwardBankItemsCompanion insert(std::int64_t ledgerId, BigInt amountMinor);)
KELVARO_TABLE(BroughtForwardBankItemsTable, BroughtForwardBankItem, BroughtForwardBankItemsCompanion)
