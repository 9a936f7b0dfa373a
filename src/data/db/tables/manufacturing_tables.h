/*
 * Declares two pairs of tables: a bill of materials with its components, and a production run with
 * the components it used. Each pair links through the parent's id, and items are referenced in
 * stock_items throughout. A run has its own component rows and no reference to a bill, so editing
 * a bill does not change the rows of past runs. The four column lists each expand into a row, a
 * companion and a table type, and the insert factories take the listed columns that have neither a
 * default nor an optional type, id aside.
 */
#pragma once

#include "data/db/sql/table.h"

/* The finished item is declared with uniqueReferences, so an item has at most one bill. The
   default for updatedAt covers only an insert that omits it and does not move the time on a later
   update, so code that edits a bill has to write the column for it to stay current. A type with a
   bare comma in it, such as a two-argument template, would split an entry into too many macro
   arguments. */
#define KELVARO_BILLS_OF_MATERIALS_COLUMNS(C)                                                          \
    C(id, std::int64_t, "id", col::autoId())                                                           \
    C(finishedItemId, std::int64_t, "finished_item_id", col::plain().uniqueReferences("stock_items"))  \
    C(batchQuantityMinor, BigInt, "batch_quantity_minor", col::plain())                                \
    C(updatedAt, QDateTime, "updated_at", col::plain().defaultNow())

/* These macros expand the column list, so they must follow its definition, and the table macro
   comes last because it names the other two types. The commas between the parameters of insert are
   protected by its parentheses when the declaration is passed as a macro argument. In the
   production run list further down, run_number is unique, so a run number cannot be used twice. */
KELVARO_ROW(BillsOfMaterial, KELVARO_BILLS_OF_MATERIALS_COLUMNS)
KELVARO_HOLDER(BillsOfMaterialsCompanion, KELVARO_BILLS_OF_MATERIALS_COLUMNS,
    static BillsOfMaterialsCompanion insert(std::int64_t finishedItemId, BigInt batchQuantityMinor);)
KELVARO_TABLE(BillsOfMaterialsTable, BillsOfMaterial, BillsOfMaterialsCompanion)

#define KELVARO_BOM_COMPONENTS_COLUMNS(C)                                                          \
    C(id, std::int64_t, "id", col::autoId())                                                       \
    C(bomId, std::int64_t, "bom_id", col::plain().references("bills_of_materials"))                \
    C(componentItemId, std::int64_t, "component_item_id", col::plain().references("stock_items"))  \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())

KELVARO_ROW(BomComponent, KELVARO_BOM_COMPONENTS_COLUMNS)
KELVARO_HOLDER(BomComponentsCompanion, KELVARO_BOM_COMPONENTS_COLUMNS,
    static BomComponentsCompanion insert(std::int64_t bomId, std::int64_t componentItemId, BigInt quantityMinor);)
KELVARO_TABLE(BomComponentsTable, BomComponent, BomComponentsCompanion)

#define KELVARO_PRODUCTION_RUNS_COLUMNS(C)                                                       \
    KELVARO_HAS_SYNC_UUID(C)                                                                     \
    C(id, std::int64_t, "id", col::autoId())                                                     \
    C(runNumber, QString, "run_number", col::plain().unique())                                   \
    C(runDate, QDateTime, "run_date", col::plain())                                              \
    C(finishedItemId, std::int64_t, "finished_item_id", col::plain().references("stock_items"))  \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())                                     \
    C(finishedGodownId, std::int64_t, "finished_godown_id", col::plain().references("godowns"))  \
    C(additionalCostMinor, BigInt, "additional_cost_minor", col::plain().defaultValue(0))        \
    C(narration, std::optional<QString>, "narration", col::plain())                              \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))             \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(ProductionRun, KELVARO_PRODUCTION_RUNS_COLUMNS)
KELVARO_HOLDER(ProductionRunsCompanion, KELVARO_PRODUCTION_RUNS_COLUMNS,
    static ProductionRunsCompanion insert(QString runNumber, QDateTime runDate, std::int64_t finishedItemId,
                                          BigInt quantityMinor, std::int64_t finishedGodownId,
                                          std::int64_t operatorId);)
KELVARO_TABLE(ProductionRunsTable, ProductionRun, ProductionRunsCompanion)

#define KELVARO_PRODUCTION_RUN_COMPONENTS_COLUMNS(C)                                               \
    C(id, std::int64_t, "id", col::autoId())                                                       \
    C(runId, std::int64_t, "run_id", col::plain().references("production_runs"))                   \
    C(componentItemId, std::int64_t, "component_item_id", col::plain().references("stock_items"))  \
    C(godownId, std::int64_t, "godown_id", col::plain().references("godowns"))                     \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())

KELVARO_ROW(ProductionRunComponent, KELVARO_PRODUCTION_RUN_COMPONENTS_COLUMNS)
KELVARO_HOLDER(ProductionRunComponentsCompanion, KELVARO_PRODUCTION_RUN_COMPONENTS_COLUMNS,
    static ProductionRunComponentsCompanion insert(std::int64_t runId, std::int64_t componentItemId,
                                                   std::int64_t godownId, BigInt quantityMinor);)
KELVARO_TABLE(ProductionRunComponentsTable, ProductionRunComponent, ProductionRunComponentsCompanion)
