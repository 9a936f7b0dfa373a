#pragma once

#include "core/money/big_int.h"

// What an item holds after every movement: quantity in its unit, value in minor units.
struct StockValuation {
    BigInt closingQuantityMinor;
    BigInt closingValueMinor;

    bool operator==(const StockValuation&) const = default;
};
