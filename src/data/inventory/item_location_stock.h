#pragma once

#include "core/money/big_int.h"
#include "data/inventory/godown_quantities.h"
#include "data/inventory/stock_count_difference.h"

#include <vector>

// Where one item lies after the replay.
struct ItemLocationStock {
    // Every location any event touched; a balance may be 0 or negative.
    GodownQuantities balanceByGodown;
    // Opening stock of an item that has no opening location; it counts in the total only.
    BigInt unassignedOpeningMinor;
    std::vector<StockCountDifference> countDifferences;
    // The lowest balance each location reaches from the end of the asked day on; empty when no
    // day was asked. A location missing here counts as 0.
    GodownQuantities lowestByGodown;

    BigInt totalMinor() const { return unassignedOpeningMinor + balanceByGodown.total(); }
    bool operator==(const ItemLocationStock&) const = default;
};
