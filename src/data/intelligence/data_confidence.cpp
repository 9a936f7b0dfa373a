/*
 * Turns weighted factors into a confidence level by adding up the weights of the unmet ones. The
 * factors are kept with the level, met ones included, so the reasons can be shown later. No
 * factors at all counts as insufficient data.
 */
#include "data/intelligence/data_confidence.h"

#include <algorithm>

DataConfidence DataConfidence::from(QList<ConfidenceFactor> factors) {
    if (factors.isEmpty()) return {ConfidenceLevel::insufficientData, {}};
    int unmetWeight = 0;
    for (const ConfidenceFactor& factor : factors) {
        if (factor.met) continue;
        if (factor.weight > 2) return {ConfidenceLevel::insufficientData, std::move(factors)};
        unmetWeight += factor.weight;
    }
    // Unmet weights of 2 and 1 add up to 3 and give low; either alone gives medium.
    const ConfidenceLevel level = unmetWeight == 0   ? ConfidenceLevel::high
                                  : unmetWeight <= 2 ? ConfidenceLevel::medium
                                                     : ConfidenceLevel::low;
    return {level, std::move(factors)};
}

DataConfidence DataConfidence::insufficient(EngineMessage message) {
    // Weight 3 is above the limit of 2 in from(), so the factor agrees with the level set here.
    return {ConfidenceLevel::insufficientData,
            {ConfidenceFactor{QStringLiteral("insufficient_data"), std::move(message), false, 3}}};
}

QList<ConfidenceFactor> DataConfidence::concerns() const {
    QList<ConfidenceFactor> unmet;
    std::copy_if(factors_.begin(), factors_.end(), std::back_inserter(unmet), [](const auto& f) { return !f.met; });
    return unmet;
}
