/*
 * Defines the cost_centres table and builds a companion from a name.
 */
#include "data/db/tables/cost_centres_table.h"

KELVARO_DEFINE_TABLE(CostCentresTable, CostCentre, CostCentresCompanion, "cost_centres", KELVARO_COST_CENTRES_COLUMNS)

CostCentresCompanion CostCentresCompanion::insert(QString name) {
    // Without further changes the new centre is active and has no parent.
    CostCentresCompanion h;
    h.name = std::move(name);
    return h;
}
