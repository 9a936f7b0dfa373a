/*
 * Backs the table of units and builds a new one from its name and symbol.
 */
#include "data/db/tables/units_table.h"

KELVARO_DEFINE_TABLE(UnitsTable, Unit, UnitsCompanion, "units", KELVARO_UNITS_COLUMNS)

UnitsCompanion UnitsCompanion::insert(QString name, QString symbol) {
    UnitsCompanion h;
    h.name = std::move(name);
    h.symbol = std::move(symbol);
    return h;
}
