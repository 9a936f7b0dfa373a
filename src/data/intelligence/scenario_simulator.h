#pragma once

#include "data/intelligence/cash_forecast.h"

#include <cstdint>
#include <variant>
#include <vector>

// Every customer pays this many days (of 24 hours) later.
struct PaymentDelayAdjustment {
    std::int64_t days = 0;
};

// Every incoming amount is multiplied by the factor (1.2 for 20 % more).
struct InflowScaleAdjustment {
    double factor = 1;
};

// Every outgoing amount (zero or negative) is multiplied by the factor.
struct OutflowScaleAdjustment {
    double factor = 1;
};

using ScenarioAdjustment = std::variant<PaymentDelayAdjustment, InflowScaleAdjustment, OutflowScaleAdjustment>;

// A forecast as the engine made it beside the same forecast reshaped by what-if adjustments.
struct ScenarioResult {
    CashForecast baseline;
    CashForecast scenario;

    BigInt baselineAt() const { return baseline.closingAt(30); }
    BigInt scenarioAt() const { return scenario.closingAt(30); }
    BigInt differenceAt() const { return scenarioAt() - baselineAt(); }
};

// Reshapes a forecast's lines by what-if adjustments, applied in the order given. Lines moved
// past the horizon stay in the list but no longer count within it.
class ScenarioSimulator {
public:
    static ScenarioResult run(const std::vector<ScenarioAdjustment>& adjustments, const CashForecast& baseline);

    // The amount times the factor, to the nearest minor unit with halves away from zero. A factor
    // that is not a finite number is refused with std::invalid_argument.
    static BigInt scaled(const BigInt& amountMinor, double factor);
};
