/*
 * Declares the cost_centres table, whose rows form a tree through an optional link to a parent in
 * the same table.
 */
#pragma once

#include "data/db/sql/table.h"

/* A parent must be stored before its children. The foreign key checks only that the parent exists,
   so it does not stop a loop of parents. */
#define KELVARO_COST_CENTRES_COLUMNS(C)                                                                          \
    C(id, std::int64_t, "id", col::autoId())                                                                     \
    C(name, QString, "name", col::plain())                                                                       \
    C(parentCostCentreId, std::optional<std::int64_t>, "parent_cost_centre_id", col::plain().references("cost_centres")) \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))

KELVARO_ROW(CostCentre, KELVARO_COST_CENTRES_COLUMNS)
KELVARO_HOLDER(CostCentresCompanion, KELVARO_COST_CENTRES_COLUMNS,
    static CostCentresCompanion insert(QString name);)
KELVARO_TABLE(CostCentresTable, CostCentre, CostCentresCompanion)
