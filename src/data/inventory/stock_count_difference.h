#pragma once

#include "core/money/big_int.h"
#include "data/inventory/stock_instant.h"

#include <cstdint>

// What one count line found against what the books held at its location just before it. Kept
// for every applied line, also when the two agree.
struct StockCountDifference {
    std::int64_t countId = 0;
    std::int64_t stockItemId = 0;
    StockInstant countDate;
    BigInt bookQuantityMinor;
    BigInt countedQuantityMinor;

    BigInt differenceMinor() const { return countedQuantityMinor - bookQuantityMinor; }
    bool operator==(const StockCountDifference&) const = default;
};
