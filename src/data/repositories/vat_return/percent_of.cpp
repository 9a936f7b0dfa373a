#include "data/repositories/vat_return/percent_of.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

BigInt percentOf(const BigInt& amountMinor, double ratePercent) {
    // A rate that is not a number cannot be scaled to an integer; refuse it rather than guess.
    if (!std::isfinite(ratePercent)) throw std::invalid_argument("percentOf: the rate must be a finite number");
    const double scaled = std::round(ratePercent * 1'000'000.0);  // std::round takes halves away from zero
    // Amounts and rates that fit in 64 bits give a product that fits in 128, worked out without
    // big-number arithmetic: a VAT return does this for every line of its period.
    static const BigInt lowest(std::numeric_limits<std::int64_t>::min()), highest(std::numeric_limits<std::int64_t>::max());
    if (std::fabs(scaled) < 9.0e18 && amountMinor >= lowest && amountMinor <= highest) {
        constexpr std::int64_t kDivisor = 100'000'000;
        const __int128 product = static_cast<__int128>(amountMinor.convert_to<std::int64_t>()) * static_cast<std::int64_t>(scaled);
        __int128 quotient = product / kDivisor;  // truncated toward zero
        const __int128 remainder = product % kDivisor;
        if (2 * (remainder < 0 ? -remainder : remainder) >= kDivisor) quotient += product > 0 ? 1 : -1;
        return BigInt(quotient);
    }
    const BigInt scaledRate(scaled);
    const BigInt product = amountMinor * scaledRate;
    static const BigInt divisor(100'000'000);
    BigInt quotient = product / divisor;  // truncated toward zero
    const BigInt remainder = abs(product % divisor);
    if (2 * remainder >= divisor) quotient += product > 0 ? 1 : -1;
    return quotient;
}
