#pragma once

#include "data/inventory/item_replay.h"
#include "data/inventory/local_day_cache.h"
#include "data/inventory/replay_totals.h"
#include "data/inventory/valuation_movement.h"

#include <vector>

// First in, first out: every receipt becomes a cost layer and every issue takes from the oldest
// layers. Also values items costed last in first out, at standard cost or by no method at all.
// An issue that stock cannot cover leaves a shortfall at the last rate, settled by the next
// receipts. Instantiated for CheckedInt64 and BigInt.
class FifoReplay {
public:
    // `layerDates` gives the remaining layers their local dates; without it the layers are left
    // out of the result, for callers that only need the figures.
    template <class N>
    static ItemReplay run(const std::vector<ValuationMovement<N>>& movements, ReplayTotals<N>& totals, LocalDayCache* layerDates);
};
