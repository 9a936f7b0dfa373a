#include "core/money/percent_of.h"

#include <cmath>
#include <stdexcept>

BigInt percentOf(const BigInt& amountMinor, double ratePercent) {
    // A rate that is not a number cannot be scaled to an integer; refuse it rather than guess.
    if (!std::isfinite(ratePercent)) throw std::invalid_argument("percentOf: the rate must be a finite number");
    static const BigInt scale = 100000000;
    const BigInt product = amountMinor * BigInt(std::llround(ratePercent * 1000000.0));
    const BigInt quotient = product / scale;
    BigInt remainder = product % scale;
    if (remainder < 0) remainder = -remainder;
    if (2 * remainder < scale) return quotient;
    return product > 0 ? BigInt(quotient + 1) : BigInt(quotient - 1);
}
