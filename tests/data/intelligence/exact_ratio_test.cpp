#include "data/intelligence/exact_ratio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ExactRatioTest, HalvesRoundAwayFromZeroOnEitherSign) {
    struct Case {
        std::int64_t numerator;
        std::int64_t denominator;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {5, 2, 3}, {-5, 2, -3}, {5, -2, -3}, {-5, -2, 3}, {1, 3, 0}, {2, 3, 1}, {-1, 3, 0}, {-2, 3, -1},
        {125, 10, 13}, {625, 10, 63}, {0, 7, 0}, {7, 7, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(roundedRatio(c.numerator, c.denominator), c.expected) << c.numerator << "/" << c.denominator;
}

TEST(ExactRatioTest, RatiosOfAmountsBeyondSixtyFourBitsStayExact) {
    const BigInt big = BigInt(1) << 80;
    // A half exactly: (2k + 1) / 2 rounds to k + 1, and its negative to -(k + 1).
    EXPECT_EQ(roundedRatio(2 * big + 1, 2), big + 1);
    EXPECT_EQ(roundedRatio(-(2 * big + 1), 2), -(big + 1));
    // 50 × cash / owed with both past 64 bits: cash a quarter of what is owed scores 12.5, so 13.
    EXPECT_EQ(heldRoundedRatio(50 * big, 4 * big, 0, 100), 13);
    EXPECT_EQ(heldRoundedRatio(-50 * big, 4 * big, 0, 100), 0);
    EXPECT_EQ(heldRoundedRatio(500 * big, big, 0, 100), 100);
    EXPECT_EQ(heldRoundedRatio(50 * big, -4 * big, 0, 100), 0);
    EXPECT_EQ(saturatedInt64(big), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatedInt64(-big), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturatedInt64(-42), -42);
}

}  // namespace
