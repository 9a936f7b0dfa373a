/*
 * Defines the tables for bills of materials and production runs, each with a component table
 * beside it, and the factories that fill their required columns. A parent row has to be stored
 * before its components, because their companions take its id.
 */
#include "data/db/tables/manufacturing_tables.h"

KELVARO_DEFINE_TABLE(BillsOfMaterialsTable, BillsOfMaterial, BillsOfMaterialsCompanion, "bills_of_materials",
                     KELVARO_BILLS_OF_MATERIALS_COLUMNS)

BillsOfMaterialsCompanion BillsOfMaterialsCompanion::insert(std::int64_t finishedItemId, BigInt batchQuantityMinor) {
    BillsOfMaterialsCompanion h;
    h.finishedItemId = finishedItemId;
    h.batchQuantityMinor = std::move(batchQuantityMinor);
    return h;
}

// The last argument groups the two columns into one key, so bill 3 with item 7 and bill 4 with
// item 7 are different keys. The strings are SQL names and must match the column list. Braces do
// not shield commas from the preprocessor, so the macro gets this list in more than one piece.
KELVARO_DEFINE_TABLE(BomComponentsTable, BomComponent, BomComponentsCompanion, "bom_components",
                     KELVARO_BOM_COMPONENTS_COLUMNS, {},
                     {{QStringLiteral("bom_id"), QStringLiteral("component_item_id")}})

BomComponentsCompanion BomComponentsCompanion::insert(std::int64_t bomId, std::int64_t componentItemId,
                                                      BigInt quantityMinor) {
    BomComponentsCompanion h;
    h.bomId = bomId;
    h.componentItemId = componentItemId;
    h.quantityMinor = std::move(quantityMinor);
    return h;
}

KELVARO_DEFINE_TABLE(ProductionRunsTable, ProductionRun, ProductionRunsCompanion, "production_runs",
                     KELVARO_PRODUCTION_RUNS_COLUMNS)

ProductionRunsCompanion ProductionRunsCompanion::insert(QString runNumber, QDateTime runDate,
                                                        std::int64_t finishedItemId, BigInt quantityMinor,
                                                        std::int64_t finishedGodownId, std::int64_t operatorId) {
    // The additional cost and narration are left unset, so a caller with either value adds it to
    // the returned companion.
    ProductionRunsCompanion h;
    h.runNumber = std::move(runNumber);
    h.runDate = std::move(runDate);
    h.finishedItemId = finishedItemId;
    h.quantityMinor = std::move(quantityMinor);
    h.finishedGodownId = finishedGodownId;
    h.operatorId = operatorId;
    return h;
}

// No key group is given for this table, so the declaration leaves room for one item twice in a
// run, say from two godowns.
KELVARO_DEFINE_TABLE(ProductionRunComponentsTable, ProductionRunComponent, ProductionRunComponentsCompanion,
                     "production_run_components", KELVARO_PRODUCTION_RUN_COMPONENTS_COLUMNS)

ProductionRunComponentsCompanion ProductionRunComponentsCompanion::insert(std::int64_t runId,
                                                                          std::int64_t componentItemId,
                                                                          std::int64_t godownId, BigInt quantityMinor) {
    ProductionRunComponentsCompanion h;
    h.runId = runId;
    h.componentItemId = componentItemId;
    h.godownId = godownId;
    h.quantityMinor = std::move(quantityMinor);
    return h;
}
