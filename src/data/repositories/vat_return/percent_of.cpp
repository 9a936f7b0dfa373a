#include "data/repositories/vat_return/percent_of.h"

#include <cmath>
#include <stdexcept>

BigInt percentOf(const BigInt& amountMinor, double ratePercent) {
    // A rate that is not a number cannot be scaled to an integer; refuse it rather than guess.
    if (!std::isfinite(ratePercent)) throw std::invalid_argument("percentOf: the rate must be a finite number");
    const BigInt scaledRate(std::round(ratePercent * 1'000'000.0));  // std::round takes halves away from zero
    const BigInt product = amountMinor * scaledRate;
    static const BigInt divisor(100'000'000);
    BigInt quotient = product / divisor;  // truncated toward zero
    const BigInt remainder = abs(product % divisor);
    if (2 * remainder >= divisor) quotient += product > 0 ? 1 : -1;
    return quotient;
}
