#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/intelligence/engine_message.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

// How far an analysis result can be trusted, from none to full.
enum class ConfidenceLevel { insufficientData, low, medium, high };

template <>
struct EnumTraits<ConfidenceLevel> {
    static constexpr std::string_view typeName = "ConfidenceLevel";
    static constexpr auto names = std::to_array<std::string_view>({"insufficientData", "low", "medium", "high"});
};

// One reason for more or less trust in a result. An unmet factor lowers confidence by its weight;
// one of weight above 2 alone makes the result unusable.
struct ConfidenceFactor {
    QString key;
    std::optional<EngineMessage> message;
    bool met = false;
    int weight = 1;

    bool operator==(const ConfidenceFactor&) const = default;
};

// A confidence level together with the factors it was worked out from. Only the two factories
// build one, so the level always agrees with the factors.
class DataConfidence {
public:
    static DataConfidence from(QList<ConfidenceFactor> factors);
    // Unusable for the one reason given.
    static DataConfidence insufficient(EngineMessage message);

    ConfidenceLevel level() const { return level_; }
    const QList<ConfidenceFactor>& factors() const { return factors_; }
    // The unmet factors, in the order given.
    QList<ConfidenceFactor> concerns() const;

    bool operator==(const DataConfidence&) const = default;

private:
    DataConfidence(ConfidenceLevel level, QList<ConfidenceFactor> factors) : level_(level), factors_(std::move(factors)) {}

    ConfidenceLevel level_;
    QList<ConfidenceFactor> factors_;
};
