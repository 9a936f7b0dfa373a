/*
 * Checks how weighted factors become a confidence level, and how the messages that explain them
 * compare and print. Factors built by the two helpers go through DataConfidence::from, which keeps
 * the list as given and derives the level from the unmet ones. The shortcut for insufficient data
 * is checked to yield a single unmet factor of weight 3.
 */
#include "data/intelligence/data_confidence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The weight is part of the key, so factors of different weight differ in key as well, and a list
// in the wrong order fails the comparison.
ConfidenceFactor unmet(int weight) { return {QStringLiteral("f%1").arg(weight), std::nullopt, false, weight}; }
ConfidenceFactor met(int weight) { return {QStringLiteral("ok%1").arg(weight), std::nullopt, true, weight}; }

TEST(DataConfidenceTest, LevelFollowsTheUnmetWeights) {
    struct Case {
        const char* name;
        QList<ConfidenceFactor> factors;
        ConfidenceLevel level;
    };
    // Unmet weights add up: 1 or 2 is medium, 3 or 4 low. Insufficient data doesn't come from the
    // sum, since 1 and 2 also make 3 but give low; it takes one unmet factor of weight 3, or no
    // factors at all. Met weights don't count.
    const std::vector<Case> cases = {
        {"no factors", {}, ConfidenceLevel::insufficientData},
        {"an unmet weight of 3 beside met factors", {met(3), unmet(3), met(1)}, ConfidenceLevel::insufficientData},
        {"only met factors", {met(3), met(2)}, ConfidenceLevel::high},
        {"1 and 1", {unmet(1), unmet(1)}, ConfidenceLevel::medium},
        {"2 alone", {unmet(2)}, ConfidenceLevel::medium},
        {"1 and 2", {unmet(1), unmet(2)}, ConfidenceLevel::low},
        {"2, 1 and 1", {unmet(2), unmet(1), unmet(1)}, ConfidenceLevel::low},
    };
    for (const auto& c : cases) {
        const auto confidence = DataConfidence::from(c.factors);
        EXPECT_EQ(confidence.level(), c.level) << c.name;
        EXPECT_EQ(confidence.factors(), c.factors) << c.name;
    }
}

TEST(DataConfidenceTest, ConcernsAreTheUnmetFactorsInOrder) {
    const auto confidence = DataConfidence::from({unmet(2), met(1), unmet(1)});
    EXPECT_EQ(confidence.concerns(), (QList<ConfidenceFactor>{unmet(2), unmet(1)}));
    EXPECT_TRUE(DataConfidence::from({met(1)}).concerns().isEmpty());

    const EngineMessage reason{EngineMessageCode::noSettledBills, {}};
    const auto insufficient = DataConfidence::insufficient(reason);
    EXPECT_EQ(insufficient.level(), ConfidenceLevel::insufficientData);
    EXPECT_EQ(insufficient.concerns(), (QList<ConfidenceFactor>{{QStringLiteral("insufficient_data"), reason, false, 3}}));
}

TEST(EngineMessageTest, EqualityIgnoresArgumentOrderButNotMissingArguments) {
    EngineMessage a{EngineMessageCode::fewSettledBills, {}};
    // Added in the opposite order to b's list, so the equality below fails if insertion order
    // matters.
    a.args.emplace(QStringLiteral("needed"), std::int64_t{6});
    a.args.emplace(QStringLiteral("count"), std::int64_t{3});
    const EngineMessage b{EngineMessageCode::fewSettledBills, {{"count", std::int64_t{3}}, {"needed", std::int64_t{6}}}};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (EngineMessage{EngineMessageCode::fewSettledBills, {{"count", std::int64_t{3}}}}));
    EXPECT_NE(a, (EngineMessage{EngineMessageCode::someSettledBillsUndated, b.args}));
    EXPECT_EQ(b.toString(), QStringLiteral("EngineMessage(fewSettledBills, {count: 3, needed: 6})"));
}

}  // namespace
