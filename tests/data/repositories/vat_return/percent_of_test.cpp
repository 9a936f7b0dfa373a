#include "data/repositories/vat_return/percent_of.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(PercentOf, RefusesARateThatIsNotAFiniteNumber) {
    EXPECT_THROW(percentOf(100, std::nan("")), std::invalid_argument);
    EXPECT_THROW(percentOf(100, HUGE_VAL), std::invalid_argument);
}

}  // namespace
