/*
 * Gives the used share of a customer's credit limit, which passes 1 once the balance exceeds it.
 */
#include "data/intelligence/customer_collections.h"

#include <algorithm>

std::optional<double> CustomerCollections::limitUtilisation() const {
    if (!creditLimitMinor || creditLimitMinor->is_zero()) return std::nullopt;
    const BigInt used = std::max(outstandingMinor, BigInt(0));
    return used.convert_to<double>() / abs(*creditLimitMinor).convert_to<double>();
}
