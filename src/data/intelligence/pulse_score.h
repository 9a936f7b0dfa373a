#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/intelligence/engine_message.h"

#include <QList>

#include <array>
#include <optional>
#include <string_view>

// The parts of the company's financial health score.
enum class PulseComponent {
    liquidity, profitability, receivablesHealth, expenseControl, bankReconciliation, inventoryHealth, customerConcentration,
    payablesHealth,
};

template <>
struct EnumTraits<PulseComponent> {
    static constexpr std::string_view typeName = "PulseComponent";
    static constexpr auto names = std::to_array<std::string_view>({"liquidity", "profitability", "receivablesHealth", "expenseControl",
                                                                   "bankReconciliation", "inventoryHealth", "customerConcentration",
                                                                   "payablesHealth"});
};

// One component's result: a score of 0 to 100 with the figure behind it, or no score with the
// reason it was not measured.
struct PulseSubScore {
    PulseComponent component = PulseComponent::liquidity;
    std::optional<int> score;
    // The component's weight over the weights of every measured component; 0 when not measured.
    double appliedWeight = 0;
    std::optional<EngineMessage> reason;    // only when not measured
    std::optional<EngineMessage> evidence;  // only when measured

    bool operator==(const PulseSubScore&) const = default;

    bool isMeasured() const { return score.has_value(); }
};

// The health score: the weighted average of the measured components, none when nothing could be
// measured, and all eight components in the order they were worked out.
struct PulseScore {
    std::optional<int> score;
    QList<PulseSubScore> subScores;

    bool operator==(const PulseScore&) const = default;

    // The components without a score, in list order.
    QList<PulseSubScore> excluded() const;
};
