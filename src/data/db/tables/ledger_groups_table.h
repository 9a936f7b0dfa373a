/*
 * Declares the types for ledger groups, which form a tree through a reference from a group to its
 * parent.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* The shared sync macro receives the same C, so its entries come ahead of id and reach the row,
   companion and table alike. The three flags default to false, so a group is current or
   cash-or-bank only when a caller says so. */
#define KELVARO_LEDGER_GROUPS_COLUMNS(C)                                                      \
    KELVARO_HAS_SYNC_UUID(C)                                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                  \
    C(name, QString, "name", col::plain())                                                    \
    C(parentGroupId, std::optional<std::int64_t>, "parent_group_id", col::plain().references("ledger_groups")) \
    C(natureType, LedgerNature, "nature_type", col::plain())                                  \
    C(isSystemDefault, bool, "is_system_default", col::plain().defaultValue(false))           \
    C(isCurrent, bool, "is_current", col::plain().defaultValue(false))                        \
    C(isCashOrBank, bool, "is_cash_or_bank", col::plain().defaultValue(false))

KELVARO_ROW(LedgerGroup, KELVARO_LEDGER_GROUPS_COLUMNS)
KELVARO_HOLDER(LedgerGroupsCompanion, KELVARO_LEDGER_GROUPS_COLUMNS,
    static LedgerGroupsCompanion insert(QString name, LedgerNature natureType);)
KELVARO_TABLE(LedgerGroupsTable, LedgerGroup, LedgerGroupsCompanion)
