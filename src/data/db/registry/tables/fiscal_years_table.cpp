/*
 * Defines the fiscal_years table from its column list and builds the companion for a new year from
 * the values that have no default.
 */
#include "data/db/registry/tables/fiscal_years_table.h"

KELVARO_DEFINE_TABLE(FiscalYearsTable, FiscalYear, FiscalYearsCompanion, "fiscal_years", KELVARO_FISCAL_YEARS_COLUMNS)

FiscalYearsCompanion FiscalYearsCompanion::insert(std::int64_t companyId, QDateTime startDate, QDateTime endDate,
                                                  QString dbFileName) {
    // Fields not assigned below, such as isClosed and previousFiscalYearId, stay as the
    // companion's own construction leaves them.
    FiscalYearsCompanion h;
    h.companyId = companyId;
    h.startDate = std::move(startDate);
    h.endDate = std::move(endDate);
    h.dbFileName = std::move(dbFileName);
    return h;
}
