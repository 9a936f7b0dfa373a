/*
 * Defines the ledger group table and starts a companion from the name and nature, leaving the
 * flags unset.
 */
#include "data/db/tables/ledger_groups_table.h"

KELVARO_DEFINE_TABLE(LedgerGroupsTable, LedgerGroup, LedgerGroupsCompanion, "ledger_groups", KELVARO_LEDGER_GROUPS_COLUMNS)

LedgerGroupsCompanion LedgerGroupsCompanion::insert(QString name, LedgerNature natureType) {
    LedgerGroupsCompanion h;
    h.name = std::move(name);
    h.natureType = natureType;
    return h;
}
