/*
 * Applies what-if changes to a copy of a cash forecast and returns it beside the untouched
 * baseline. Each adjustment passes over all the lines before the next one starts, so later ones
 * work on dates and amounts already changed. Scaled amounts are rounded to whole minor units at
 * each step.
 */
#include "data/intelligence/scenario_simulator.h"

#include "data/intelligence/exact_ratio.h"

#include <cmath>
#include <stdexcept>

BigInt ScenarioSimulator::scaled(const BigInt& amountMinor, double factor) {
    // The factor is taken exactly as the binary fraction it is (mantissa × 2^exponent), so the
    // product is exact however large the amount, and only the final rounding drops anything.
    if (!std::isfinite(factor)) throw std::invalid_argument("a what-if factor must be a finite number");
    if (factor == 0) return 0;
    int exponent = 0;
    const double mantissa = std::frexp(factor, &exponent);
    constexpr int mantissaBits = 53;
    // A double carries 53 significant bits, so this shift makes the mantissa a whole number that
    // fits 64 bits. For 1.5, frexp gives 0.75 and exponent 1, which becomes 0.75 × 2^53 with
    // exponent −52; an amount of 101 then gives 151.5, rounded to 152.
    const auto scaledMantissa = static_cast<std::int64_t>(std::ldexp(mantissa, mantissaBits));
    exponent -= mantissaBits;
    BigInt numerator = amountMinor * scaledMantissa;
    BigInt denominator = 1;
    if (exponent >= 0) {
        numerator <<= exponent;
    } else {
        denominator <<= -exponent;
    }
    return roundedRatio(numerator, denominator);
}

ScenarioResult ScenarioSimulator::run(const std::vector<ScenarioAdjustment>& adjustments, const CashForecast& baseline) {
    CashForecast scenario = baseline;
    for (const ScenarioAdjustment& adjustment : adjustments) {
        for (ForecastLine& line : scenario.lines) {
            if (const auto* delay = std::get_if<PaymentDelayAdjustment>(&adjustment)) {
                if (!line.isInflow()) continue;
                line.date = line.date.addSecs(delay->days * 86400);
                line.timingEstimated = true;
            } else if (const auto* inflow = std::get_if<InflowScaleAdjustment>(&adjustment)) {
                if (line.isInflow()) line.amountMinor = scaled(line.amountMinor, inflow->factor);
            } else if (const auto* outflow = std::get_if<OutflowScaleAdjustment>(&adjustment)) {
                if (!line.isInflow()) line.amountMinor = scaled(line.amountMinor, outflow->factor);
            }
        }
    }
    return {baseline, std::move(scenario)};
}
