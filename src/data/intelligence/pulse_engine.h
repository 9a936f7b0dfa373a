#pragma once

#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/intelligence/pulse_score.h"

class AppDatabase;

// Works out the financial health score of the open company from 0 to 100: liquidity,
// profitability, receivables health, customer concentration, inventory health and bank
// reconciliation, each measured when the books hold what it needs and the role may see it, then
// expense control and payables health, which are never measured. The total is the average of the
// measured components by their weights. Every score is worked out from whole minor units as an
// exact fraction and rounded once, halves away from zero. Reads only; the same books on the same
// day give the same score.
class PulseEngine {
public:
    // Needs the positions capability, which every role holds.
    static PulseScore compute(AppDatabase& db, OperatorRole role, const Clock& clock = systemClock());

    // The fixed weight of a component, in hundredths (they add up to 100).
    static int weightOf(PulseComponent component);
};
