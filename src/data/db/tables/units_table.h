/*
 * Describes the units that stock items refer to by id; both texts are required, and only the id is
 * generated.
 */
#pragma once

#include "data/db/sql/table.h"

#define KELVARO_UNITS_COLUMNS(C)                \
    C(id, std::int64_t, "id", col::autoId())    \
    C(name, QString, "name", col::plain())      \
    C(symbol, QString, "symbol", col::plain())

KELVARO_ROW(Unit, KELVARO_UNITS_COLUMNS)
KELVARO_HOLDER(UnitsCompanion, KELVARO_UNITS_COLUMNS,
    static UnitsCompanion insert(QString name, QString symbol);)
KELVARO_TABLE(UnitsTable, Unit, UnitsCompanion)
