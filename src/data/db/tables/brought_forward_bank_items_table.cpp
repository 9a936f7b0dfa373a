/*
 * Defines the brought_forward_bank_items table, naming voucher_id in an extra column list, and
 * builds its companion.
 */
#include "data/db/tables/brought_forward_bank_items_table.h"

KELVARO_DEFINE_TABLE(BroughtForwardBankItemsTable, BroughtForwardBankItem, BroughtForwardBankItemsCompanion,
                     "brought_forward_bank_items", KELVARO_BROUGHT_FORWARD_BANK_ITEMS_COLUMNS,
                     {QStringLiteral("voucher_id")}, {})

BroughtForwardBankItemsCompanion BroughtForwardBankItemsCompanion::insert(std::int64_t ledgerId, BigInt amountMinor) {
    // voucherId is not among the arguments, so it stays absent until the caller sets it on the
    // returned companion.
    BroughtForwardBankItemsCompanion h;
    h.ledgerId = ledgerId;
    h.amountMinor = std::move(amountMinor);
    return h;
}
