/*
 * Defines the stock count table and starts a companion from the number, date, godown and operator;
 * the narration stays unset until a caller adds it.
 */
#include "data/db/tables/physical_stock_counts_table.h"

KELVARO_DEFINE_TABLE(PhysicalStockCountsTable, PhysicalStockCount, PhysicalStockCountsCompanion,
                     "physical_stock_counts", KELVARO_PHYSICAL_STOCK_COUNTS_COLUMNS)

PhysicalStockCountsCompanion PhysicalStockCountsCompanion::insert(QString countNumber, QDateTime countDate,
                                                                  std::int64_t godownId, std::int64_t operatorId) {
    PhysicalStockCountsCompanion h;
    h.countNumber = std::move(countNumber);
    h.countDate = std::move(countDate);
    h.godownId = godownId;
    h.operatorId = operatorId;
    return h;
}
