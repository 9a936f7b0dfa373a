/*
 * Defines the companies table from its column list and builds insert companions from a name, file
 * name and base currency.
 */
#include "data/db/registry/tables/companies_table.h"

KELVARO_DEFINE_TABLE(CompaniesTable, Company, CompaniesCompanion, "companies", KELVARO_COMPANIES_COLUMNS)

CompaniesCompanion CompaniesCompanion::insert(QString name, QString dbFileName, QString baseCurrencyIsoCode) {
    CompaniesCompanion h;
    h.name = std::move(name);
    h.dbFileName = std::move(dbFileName);
    h.baseCurrencyIsoCode = std::move(baseCurrencyIsoCode);
    return h;
}
