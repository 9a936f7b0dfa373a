/*
 * Defines the currencies table and builds a companion from an ISO code and a symbol.
 */
#include "data/db/tables/currencies_table.h"

KELVARO_DEFINE_TABLE(CurrenciesTable, Currency, CurrenciesCompanion, "currencies", KELVARO_CURRENCIES_COLUMNS)

CurrenciesCompanion CurrenciesCompanion::insert(QString isoCode, QString symbol) {
    // The result has 2 decimal places and is not the base currency.
    CurrenciesCompanion h;
    h.isoCode = std::move(isoCode);
    h.symbol = std::move(symbol);
    return h;
}
