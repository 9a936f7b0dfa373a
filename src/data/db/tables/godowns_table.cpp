/*
 * Defines the godown table and starts a companion from the name alone.
 */
#include "data/db/tables/godowns_table.h"

KELVARO_DEFINE_TABLE(GodownsTable, Godown, GodownsCompanion, "godowns", KELVARO_GODOWNS_COLUMNS)

GodownsCompanion GodownsCompanion::insert(QString name) {
    GodownsCompanion h;
    h.name = std::move(name);
    return h;
}
