/*
 * Describes one ledger posting within a voucher: the account, the amount, its currency and
 * optional analysis such as cost centre and VAT. Entries point to their voucher through voucherId,
 * and insert() asks for just the values that have neither a default nor a NULL form.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* The rate is kept on the entry as a snapshot, so a posted amount doesn't depend on looking up a
   rate later. The three VAT columns are independently nullable, so code that reads one can't
   assume that the others are filled. lineOrder defaults to 0 for entries that don't set it. */
#define KELVARO_VOUCHER_ENTRIES_COLUMNS(C)                                                                   \
    C(id, std::int64_t, "id", col::autoId())                                                                 \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))                            \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().references("ledgers"))                               \
    C(amountMinor, BigInt, "amount_minor", col::plain())                                                     \
    C(currencyId, std::int64_t, "currency_id", col::plain().references("currencies"))                        \
    C(exchangeRateSnapshot, double, "exchange_rate_snapshot", col::plain().defaultValue(1.0))               \
    C(narration, std::optional<QString>, "narration", col::plain())                                          \
    C(lineOrder, std::int64_t, "line_order", col::plain().defaultValue(0))                                   \
    C(costCentreId, std::optional<std::int64_t>, "cost_centre_id", col::plain().references("cost_centres")) \
    C(vatRole, std::optional<VatLineRole>, "vat_role", col::plain())                                         \
    C(vatTreatment, std::optional<VatTreatment>, "vat_treatment", col::plain())                              \
    C(vatRatePercent, std::optional<double>, "vat_rate_percent", col::plain())

KELVARO_ROW(VoucherEntry, KELVARO_VOUCHER_ENTRIES_COLUMNS)
KELVARO_HOLDER(VoucherEntriesCompanion, KELVARO_VOUCHER_ENTRIES_COLUMNS,
    static VoucherEntriesCompanion insert(std::int64_t voucherId, std::int64_t ledgerId, BigInt amountMinor,
                                          std::int64_t currencyId);)
KELVARO_TABLE(VoucherEntriesTable, VoucherEntry, VoucherEntriesCompanion)
