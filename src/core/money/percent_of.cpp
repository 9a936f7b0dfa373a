#include "core/money/percent_of.h"

#include <cmath>

BigInt percentOf(const BigInt& amountMinor, double ratePercent) {
    static const BigInt scale = 100000000;
    const BigInt product = amountMinor * BigInt(std::llround(ratePercent * 1000000.0));
    const BigInt quotient = product / scale;
    BigInt remainder = product % scale;
    if (remainder < 0) remainder = -remainder;
    if (2 * remainder < scale) return quotient;
    return product > 0 ? BigInt(quotient + 1) : BigInt(quotient - 1);
}
