/*
 * Backs the table of ledger entries that make up vouchers, and builds the holder for a new entry.
 */
#include "data/db/tables/voucher_entries_table.h"

KELVARO_DEFINE_TABLE(VoucherEntriesTable, VoucherEntry, VoucherEntriesCompanion, "voucher_entries",
                     KELVARO_VOUCHER_ENTRIES_COLUMNS)

VoucherEntriesCompanion VoucherEntriesCompanion::insert(std::int64_t voucherId, std::int64_t ledgerId, BigInt amountMinor,
                                                        std::int64_t currencyId) {
    // The exchange rate stays absent and becomes 1.0, so an entry at another rate needs it set
    // afterwards.
    VoucherEntriesCompanion h;
    h.voucherId = voucherId;
    h.ledgerId = ledgerId;
    h.amountMinor = std::move(amountMinor);
    h.currencyId = currencyId;
    return h;
}
