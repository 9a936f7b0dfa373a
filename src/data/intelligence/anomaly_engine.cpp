/*
 * Judges one amount against a list of earlier ones and reports the verdict, the method used, the
 * supporting ratios and a confidence. Too short a history or too small an amount ends the
 * evaluation early, without a method. Otherwise exact integer sums are built once and feed either
 * the statistical test or, for a short or flat history, the percentage test. Conversion to
 * floating point is left to the final ratios, so large amounts do not lose digits in the sums.
 */
#include "data/intelligence/anomaly_engine.h"

#include "data/intelligence/exact_ratio.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Code = EngineMessageCode;

EngineMessage haveAndNeed(Code code, std::int64_t have, std::int64_t need) {
    return {code, {{QStringLiteral("have"), have}, {QStringLiteral("need"), need}}};
}

double toReal(const BigInt& value) { return value.convert_to<double>(); }

// Four times the quartile at fraction quarters / 4 of the ascending amounts: the value at
// position quarters × (n − 1) / 4, interpolated between its neighbours, kept whole.
BigInt fourTimesQuartile(const std::vector<BigInt>& ascending, std::size_t quarters) {
    // For 10, 20, 30, 40 and quarters = 1, scaled is 3, index 0 and remainder 3, giving 4 × 10 + 3
    // × 10 = 70, four times 17.5. The list must not be empty, or size() - 1 wraps round.
    const std::size_t scaled = quarters * (ascending.size() - 1);
    const std::size_t index = scaled / 4;
    const std::size_t remainder = scaled % 4;
    const BigInt& low = ascending[index];
    // Returning here also keeps the next line from reading past the end when the position is the
    // last element.
    if (remainder == 0) return 4 * low;
    return 4 * low + static_cast<long>(remainder) * (ascending[index + 1] - low);
}

}  // namespace

AnomalyResult AnomalyEngine::evaluate(const BigInt& observedMinor, const QList<Observation>& history, const AnomalyThresholds& thresholds) {
    const auto n = static_cast<std::int64_t>(history.size());
    AnomalyResult result{false, std::nullopt, DataConfidence::from({}), observedMinor, std::nullopt, std::nullopt, std::nullopt};
    // With minimumHistory at 1 or more, this also keeps an empty history away from the divisions
    // by n.
    if (n < thresholds.minimumHistory) {
        result.confidence = DataConfidence::insufficient(haveAndNeed(Code::tooLittleHistory, n, thresholds.minimumHistory));
        return result;
    }
    // Only the observed amount is measured, not the average: a drop from a large average to a tiny
    // amount is not flagged.
    if (abs(observedMinor) < thresholds.materialityMinor) {
        result.confidence = DataConfidence::from({{QStringLiteral("history_length"), std::nullopt, true, 1},
                                                  {QStringLiteral("below_materiality"), std::nullopt, true, 1}});
        return result;
    }

    BigInt sum = 0;
    BigInt sumOfSquares = 0;
    std::vector<BigInt> ascending;
    for (const Observation& o : history) {
        sum += o.amountMinor;
        sumOfSquares += o.amountMinor * o.amountMinor;
        ascending.push_back(o.amountMinor);
    }
    std::sort(ascending.begin(), ascending.end());
    result.expectedMinor = roundedRatio(sum, n);
    // observed − mean = (n × observed − sum) / n.
    const BigInt offset = n * observedMinor - sum;
    // The n in offset and in sum cancels out, so this equals (observed − mean) / |mean|. For 100,
    // 200, 300 and an observed 400, offset is 1200 − 600 = 600 and the ratio 600 / 600 = 1.
    if (!sum.is_zero()) result.deviationRatio = toReal(offset) / toReal(abs(sum));
    // n(n − 1) times the sample variance: n Σx² − (Σx)², exact, so a flat history is exactly flat.
    const BigInt spread = n * sumOfSquares - sum * sum;

    // A positive spread implies at least two periods and a non-zero deviation, so neither division
    // below is by zero.
    if (n >= thresholds.minimumForStatistics && spread > 0) {
        const double deviation = std::sqrt(toReal(spread) / static_cast<double>(n * (n - 1)));
        // With 100, 200, 300 and 400 again, spread is 60000, the variance 60000 / 6 = 10000, the
        // deviation 100, and z = 600 / 3 / 100 = 2.
        const double z = toReal(offset) / static_cast<double>(n) / deviation;
        const bool zFlags = std::abs(z) >= thresholds.zThreshold;

        // The fences lie 1.5 ranges beyond the quartiles; in eighths: 8 × fence = 2 × 4Q ± 3 × 4R.
        const BigInt q1 = fourTimesQuartile(ascending, 1);
        const BigInt q3 = fourTimesQuartile(ascending, 3);
        const BigInt range = q3 - q1;
        const BigInt eightTimesObserved = 8 * observedMinor;
        // For 10, 20, 30, 40, q1 is 70, q3 is 130 and range 60, so the upper bound is 260 + 180 =
        // 440, a fence at 55; 56 gives 448 and flags, 55 does not. When the quartiles coincide the
        // fences abstain, as any other value would lie outside them.
        const bool fencesFlag = range > 0 && (eightTimesObserved > 2 * q3 + 3 * range || eightTimesObserved < 2 * q1 - 3 * range);

        // The standard score alone decides. When only the fences flag, the verdict stays false,
        // but the method names them and the confidence gets a negative factor.
        result.isAnomaly = zFlags;
        result.method = fencesFlag && !zFlags ? AnomalyMethod::interquartileRange : AnomalyMethod::zScore;
        QList<ConfidenceFactor> factors{{QStringLiteral("history_length"), std::nullopt, true, 2},
                                        {QStringLiteral("non_zero_spread"), std::nullopt, true, 1}};
        if (zFlags != fencesFlag) {
            factors << ConfidenceFactor{QStringLiteral("methods_disagree"), EngineMessage{Code::statisticalMethodsDisagree, {}}, false, 1};
        }
        result.confidence = DataConfidence::from(std::move(factors));
        result.zScore = z;
        return result;
    }

    // An average of zero leaves no ratio, and then nothing is flagged however large the amount.
    result.isAnomaly = result.deviationRatio && std::abs(*result.deviationRatio) >= thresholds.percentageThreshold;
    result.method = AnomalyMethod::percentageDeviation;
    QList<ConfidenceFactor> factors;
    factors << (n < thresholds.minimumForStatistics
                    ? ConfidenceFactor{QStringLiteral("history_length"),
                                       haveAndNeed(Code::tooFewPeriodsForStatistics, n, thresholds.minimumForStatistics), false, 2}
                    : ConfidenceFactor{QStringLiteral("history_length"), std::nullopt, true, 2});
    if (spread.is_zero()) {
        factors << ConfidenceFactor{QStringLiteral("non_zero_spread"), EngineMessage{Code::identicalHistory, {}}, false, 1};
    }
    result.confidence = DataConfidence::from(std::move(factors));
    return result;
}
