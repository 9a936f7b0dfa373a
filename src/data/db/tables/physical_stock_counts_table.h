/*
 * Declares the types for the heading of a physical stock count, whose lines live in their own
 * table and refer back by id.
 */
#pragma once

#include "data/db/sql/table.h"

/* The godown is required, so one count covers one godown. The count number is not declared unique,
   so this list does not stop two counts from sharing one. The caller supplies countDate while
   createdAt defaults to the current time, so a count entered late keeps both. */
#define KELVARO_PHYSICAL_STOCK_COUNTS_COLUMNS(C)                                      \
    KELVARO_HAS_SYNC_UUID(C)                                                          \
    C(id, std::int64_t, "id", col::autoId())                                          \
    C(countNumber, QString, "count_number", col::plain())                             \
    C(countDate, QDateTime, "count_date", col::plain())                               \
    C(godownId, std::int64_t, "godown_id", col::plain().references("godowns"))        \
    C(narration, std::optional<QString>, "narration", col::plain())                   \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))  \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(PhysicalStockCount, KELVARO_PHYSICAL_STOCK_COUNTS_COLUMNS)
KELVARO_HOLDER(PhysicalStockCountsCompanion, KELVARO_PHYSICAL_STOCK_COUNTS_COLUMNS,
    static PhysicalStockCountsCompanion insert(QString countNumber, QDateTime countDate, std::int64_t godownId,
                                               std::int64_t operatorId);)
KELVARO_TABLE(PhysicalStockCountsTable, PhysicalStockCount, PhysicalStockCountsCompanion)
