#include "data/repositories/vat_return/percent_of.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

TEST(PercentOf, RoundsAnExactHalfAwayFromZeroAndHonoursSixDecimalsOfTheRate) {
    struct Case {
        std::int64_t amount;
        double rate;
        std::int64_t expected;
    };
    const Case cases[] = {
        {10001, 2.5, 250},        // 250.025
        {10020, 2.5, 251},        // 250.5: a half goes up
        {-10020, 2.5, -251},      // and down below zero
        {10019, 2.5, 250},        // 250.475
        {100000, 15.0, 15000},
        {333, 15.0, 50},          // 49.95
        {100000000, 0.000001, 1}, // the sixth decimal of the rate counts
        {100000000, 0.0000004, 0},
        {0, 15.0, 0},
        {-333, 15.0, -50},
        {10, 5.0, 1},             // exactly one half
        {-10, 5.0, -1},
        {1000, 15.0000004, 150},  // beyond the sixth decimal the rate is 15
    };
    for (const Case& c : cases) EXPECT_EQ(percentOf(c.amount, c.rate), c.expected) << c.amount << " at " << c.rate;
}

// Amounts beyond 64 bits, and a rate too large to scale in 64 bits, take the same rounding.
TEST(PercentOf, AmountsAndRatesBeyondSixtyFourBitsRoundTheSame) {
    const BigInt top = BigInt(std::numeric_limits<std::int64_t>::max());
    struct Case {
        BigInt amount;
        double rate;
        BigInt expected;
    };
    const Case cases[] = {
        {top, 15.0, BigInt("1383505805528216371")},
        {top + 1, 15.0, BigInt("1383505805528216371")},
        {-top - 1, 15.0, BigInt("-1383505805528216371")},
        {(BigInt(1) << 80) + 7, 15.0, BigInt("181338872942194376205927")},
        {BigInt(3), 1.0e13, BigInt("300000000000")},  // the rate's millionths pass 2^63
        {BigInt(-10), 5.0, BigInt(-1)},
    };
    for (const Case& c : cases) EXPECT_EQ(percentOf(c.amount, c.rate), c.expected) << c.amount.str() << " at " << c.rate;
}

TEST(PercentOf, RefusesARateThatIsNotAFiniteNumber) {
    EXPECT_THROW(percentOf(100, std::nan("")), std::invalid_argument);
    EXPECT_THROW(percentOf(100, HUGE_VAL), std::invalid_argument);
}

}  // namespace
