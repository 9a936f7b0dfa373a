/*
 * Declares the currencies table, which holds a currency's code, symbol, number of decimal places
 * and base flag.
 */
#pragma once

#include "data/db/sql/table.h"

/* The code must be unique and exactly three characters long, so USD fits and US does not.
   decimalPlaces defaults to 2, so a currency with three, such as KWD, must set it. */
#define KELVARO_CURRENCIES_COLUMNS(C)                                                        \
    C(id, std::int64_t, "id", col::autoId())                                                 \
    C(isoCode, QString, "iso_code", col::plain().unique().lengthBetween(3, 3))               \
    C(symbol, QString, "symbol", col::plain())                                               \
    C(decimalPlaces, std::int64_t, "decimal_places", col::plain().defaultValue(2))           \
    C(isBaseCurrency, bool, "is_base_currency", col::plain().defaultValue(false))

KELVARO_ROW(Currency, KELVARO_CURRENCIES_COLUMNS)
KELVARO_HOLDER(CurrenciesCompanion, KELVARO_CURRENCIES_COLUMNS,
    static CurrenciesCompanion insert(QString isoCode, QString symbol);)
KELVARO_TABLE(CurrenciesTable, Currency, CurrenciesCompanion)
