#pragma once

#include "data/db/tables/currencies_table.h"

// The riyal as a company's base currency, written with its code as the symbol, for tests that
// format money without a company file.
inline Currency riyalCurrency() {
    Currency currency;
    currency.id = 1;
    currency.isoCode = QStringLiteral("SAR");
    currency.symbol = QStringLiteral("SAR");
    currency.decimalPlaces = 2;
    return currency;
}
