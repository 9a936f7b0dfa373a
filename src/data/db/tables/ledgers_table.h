/*
 * Declares the ledger row, companion and table types from one column list. A new ledger starts as
 * a companion with name, group and currency, while copyWith yields an edited row and, being const,
 * leaves the original untouched.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

// Opening and current balance are separate columns that both default to 0, so an insert that gives
// only an opening balance of 500 gets a current balance of 0 from these defaults. The tax ledger
// refers back to ledgers and may be empty, as may the tax rate, which keeps no rate distinct from
// a rate of 0.
#define KELVARO_LEDGERS_COLUMNS(C)                                                                      \
    KELVARO_HAS_SYNC_UUID(C)                                                                            \
    C(id, std::int64_t, "id", col::autoId())                                                            \
    C(name, QString, "name", col::plain())                                                              \
    C(groupId, std::int64_t, "group_id", col::plain().references("ledger_groups"))                     \
    C(currencyId, std::int64_t, "currency_id", col::plain().references("currencies"))                  \
    C(openingBalanceMinor, BigInt, "opening_balance_minor", col::plain().defaultValue(0))              \
    C(currentBalanceMinor, BigInt, "current_balance_minor", col::plain().defaultValue(0))              \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))                                     \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                                    \
    C(maintainBillWise, bool, "maintain_bill_wise", col::plain().defaultValue(false))                  \
    C(taxRatePercent, std::optional<double>, "tax_rate_percent", col::plain())                          \
    C(taxLedgerId, std::optional<std::int64_t>, "tax_ledger_id", col::plain().references("ledgers"))   \
    C(defaultVatTreatment, std::optional<VatTreatment>, "default_vat_treatment", col::plain())

// Needed because copyWith in the row names the companion before the holder macro defines it.
struct LedgersCompanion;
KELVARO_ROW(Ledger, KELVARO_LEDGERS_COLUMNS,
    // A copy with the present entries of `changes` put in place of the row's own values.
    Ledger copyWith(const LedgersCompanion& changes) const;)
KELVARO_HOLDER(LedgersCompanion, KELVARO_LEDGERS_COLUMNS,
    static LedgersCompanion insert(QString name, std::int64_t groupId, std::int64_t currencyId);)
KELVARO_TABLE(LedgersTable, Ledger, LedgersCompanion)
