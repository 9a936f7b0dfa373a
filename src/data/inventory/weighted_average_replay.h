#pragma once

#include "data/inventory/item_replay.h"
#include "data/inventory/replay_totals.h"
#include "data/inventory/valuation_movement.h"

#include <vector>

// Moving weighted average: stock is one pool valued at its average rate, truncated to whole
// minor units. An issue that empties the pool takes all its value, so no residue stays behind
// and no issue takes more than is held. Shortfalls are kept apart from the pool and only
// subtracted at the end. Keeps no layers. Instantiated for CheckedInt64 and BigInt.
class WeightedAverageReplay {
public:
    template <class N>
    static ItemReplay run(const std::vector<ValuationMovement<N>>& movements, ReplayTotals<N>& totals);
};
