/*
 * Supplies the exchange rate table definition and starts a companion from the currency, the date
 * and the rate, leaving id unset.
 */
#include "data/db/tables/exchange_rates_table.h"

KELVARO_DEFINE_TABLE(ExchangeRatesTable, ExchangeRate, ExchangeRatesCompanion, "exchange_rates", KELVARO_EXCHANGE_RATES_COLUMNS)

ExchangeRatesCompanion ExchangeRatesCompanion::insert(std::int64_t currencyId, QDateTime rateDate, double rateToBase) {
    ExchangeRatesCompanion h;
    h.currencyId = currencyId;
    h.rateDate = std::move(rateDate);
    h.rateToBase = rateToBase;
    return h;
}
