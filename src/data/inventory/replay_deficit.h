#pragma once

#include "data/inventory/movement_kind.h"
#include "data/inventory/replay_totals.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>

// The part of an issue that stock could not cover: carried at a provisional rate until a later
// receipt covers it, and then corrected to that receipt's rate in the issue's own period and run.
template <class N>
struct ReplayDeficit {
    N quantity;  // still uncovered
    N rate;      // provisional
    MovementKind kind = MovementKind::sale;
    std::optional<std::int64_t> runId;
    bool inPeriod = true;
};

// Covers open shortfalls, oldest first, with `units` received at `rate`. Each covered part is
// re-costed at the receipt's rate; `onCorrection` gets each correction. Returns the units left.
template <class N, class OnCorrection>
N fillDeficits(std::deque<ReplayDeficit<N>>& deficits, ReplayTotals<N>& totals, N units, const N& rate, OnCorrection&& onCorrection) {
    while (units > N(0) && !deficits.empty()) {
        ReplayDeficit<N>& deficit = deficits.front();
        const N covered = std::min(units, deficit.quantity);
        const N correction = covered * (rate - deficit.rate);
        totals.charge(deficit.kind, deficit.runId, deficit.inPeriod, correction, N(0));
        onCorrection(correction);
        deficit.quantity -= covered;
        units -= covered;
        if (deficit.quantity == N(0)) deficits.pop_front();
    }
    return units;
}
