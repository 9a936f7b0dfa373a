#pragma once

#include "core/money/big_int.h"

// The period figures of one item: the cost of what was sold and how much, and what physical
// counts lost and found, all in minor units but the quantity.
struct CostOfGoodsSoldResult {
    BigInt costOfGoodsSoldMinor;
    BigInt quantitySoldMinor;
    BigInt countLossValueMinor;
    BigInt countGainValueMinor;

    bool operator==(const CostOfGoodsSoldResult&) const = default;
};
