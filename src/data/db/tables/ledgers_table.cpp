/*
 * Defines the ledger table, starts a companion from name, group and currency, and overlays a
 * companion on a copy of a row.
 */
#include "data/db/tables/ledgers_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(LedgersTable, Ledger, LedgersCompanion, "ledgers", KELVARO_LEDGERS_COLUMNS)

LedgersCompanion LedgersCompanion::insert(QString name, std::int64_t groupId, std::int64_t currencyId) {
    LedgersCompanion h;
    h.name = std::move(name);
    h.groupId = groupId;
    h.currencyId = currencyId;
    return h;
}

Ledger Ledger::copyWith(const LedgersCompanion& changes) const {
    Ledger copy = *this;
    // This expansion finds copy and changes by name, so neither can be renamed here alone.
    KELVARO_LEDGERS_COLUMNS(KELVARO_APPLY_PRESENT_ENTRY)
    return copy;
}
