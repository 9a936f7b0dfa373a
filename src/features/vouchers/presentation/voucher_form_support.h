#pragma once

#include "data/db/app_database.h"

#include <optional>
#include <vector>

// The currency amounts are shown and typed in: the one flagged as base, else the first; none
// when no currency exists.
inline std::optional<Currency> baseCurrencyOf(const std::vector<Currency>& currencies) {
    for (const Currency& currency : currencies) {
        if (currency.isBaseCurrency) return currency;
    }
    if (currencies.empty()) return std::nullopt;
    return currencies.front();
}
