/*
 * Declares the row, companion and table types for exchange rates from a single column list.
 */
#pragma once

#include "data/db/sql/table.h"

/* No entry is marked unique, so the list itself allows several rates for one currency, even on the
   same date. */
#define KELVARO_EXCHANGE_RATES_COLUMNS(C)                                                    \
    C(id, std::int64_t, "id", col::autoId())                                                 \
    C(currencyId, std::int64_t, "currency_id", col::plain().references("currencies"))        \
    C(rateDate, QDateTime, "rate_date", col::plain())                                        \
    C(rateToBase, double, "rate_to_base", col::plain())

KELVARO_ROW(ExchangeRate, KELVARO_EXCHANGE_RATES_COLUMNS)
KELVARO_HOLDER(ExchangeRatesCompanion, KELVARO_EXCHANGE_RATES_COLUMNS,
    static ExchangeRatesCompanion insert(std::int64_t currencyId, QDateTime rateDate, double rateToBase);)
KELVARO_TABLE(ExchangeRatesTable, ExchangeRate, ExchangeRatesCompanion)
