#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/data_confidence.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <optional>
#include <string_view>

enum class AnomalyMethod { percentageDeviation, zScore, interquartileRange };

template <>
struct EnumTraits<AnomalyMethod> {
    static constexpr std::string_view typeName = "AnomalyMethod";
    static constexpr auto names = std::to_array<std::string_view>({"percentageDeviation", "zScore", "interquartileRange"});
};

// One earlier period: its first day and its amount.
struct Observation {
    QDateTime period;
    BigInt amountMinor;

    bool operator==(const Observation&) const = default;
};

// The tuning of one kind of test.
struct AnomalyThresholds {
    BigInt materialityMinor;        // amounts of smaller size are never anomalies
    double percentageThreshold = 0;  // the smallest relative deviation that flags, in the percentage test
    double zThreshold = 0;           // the smallest standard score that flags
    int minimumHistory = 0;          // the fewest earlier periods for any verdict
    int minimumForStatistics = 0;    // the fewest for the statistical test

    // A month's spending on one expense ledger.
    static AnomalyThresholds monthlyExpense() { return {100000, 0.5, 2.0, 3, 6}; }
};

struct AnomalyResult {
    bool isAnomaly = false;
    std::optional<AnomalyMethod> method;  // none when no test ran
    DataConfidence confidence;
    BigInt observedMinor;
    std::optional<BigInt> expectedMinor;   // the average of the history, rounded halves away from zero
    std::optional<double> deviationRatio;  // (observed − average) / |average|; none when the average is 0
    std::optional<double> zScore;          // only after the statistical test

    bool operator==(const AnomalyResult&) const = default;
};

// Whether one period's amount is unusual against earlier periods. Too little history gives no
// verdict; a short or flat history is judged by its deviation from the average; six or more
// periods with some spread by the standard score (sample standard deviation), with the
// inter-quartile fences as a second opinion. The sums are worked out exactly on whole minor
// units; only the ratios are real numbers.
class AnomalyEngine {
public:
    static AnomalyResult evaluate(const BigInt& observedMinor, const QList<Observation>& history, const AnomalyThresholds& thresholds);
};
