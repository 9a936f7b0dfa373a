#pragma once

#include "core/money/big_int.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Whole-number answers to fractions of amounts in minor units, worked out exactly so that a ratio
// lying on a half rounds the same way however large the amounts are. The denominator is never 0:
// callers test it first and report the figure as not measurable instead.

// numerator / denominator to the nearest whole number, halves away from zero.
inline BigInt roundedRatio(const BigInt& numerator, const BigInt& denominator) {
    const BigInt a = abs(numerator);
    const BigInt b = abs(denominator);
    const BigInt magnitude = (2 * a + b) / (2 * b);
    return (numerator < 0) != (denominator < 0) ? BigInt(-magnitude) : magnitude;
}

// The ratio held to low..high, then rounded.
inline int heldRoundedRatio(const BigInt& numerator, const BigInt& denominator, int low, int high) {
    const BigInt n = denominator < 0 ? BigInt(-numerator) : numerator;
    const BigInt d = abs(denominator);
    if (n < low * d) return low;
    if (n > high * d) return high;
    return roundedRatio(n, d).convert_to<int>();
}

// A whole number for a message argument, held to the 64-bit range.
inline std::int64_t saturatedInt64(const BigInt& value) {
    static const BigInt lowest = std::numeric_limits<std::int64_t>::min();
    static const BigInt highest = std::numeric_limits<std::int64_t>::max();
    return std::clamp(value, lowest, highest).convert_to<std::int64_t>();
}
