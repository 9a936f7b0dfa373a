/*
 * Declares the godown row, companion and table types from one column list.
 */
#pragma once

#include "data/db/sql/table.h"

/* The parent column points back to godowns, which lets them nest; an empty parent marks a godown
   that sits under no other. */
#define KELVARO_GODOWNS_COLUMNS(C)                                                                          \
    C(id, std::int64_t, "id", col::autoId())                                                                \
    C(name, QString, "name", col::plain())                                                                  \
    C(parentGodownId, std::optional<std::int64_t>, "parent_godown_id", col::plain().references("godowns"))

KELVARO_ROW(Godown, KELVARO_GODOWNS_COLUMNS)
KELVARO_HOLDER(GodownsCompanion, KELVARO_GODOWNS_COLUMNS,
    static GodownsCompanion insert(QString name);)
KELVARO_TABLE(GodownsTable, Godown, GodownsCompanion)
