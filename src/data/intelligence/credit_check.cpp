/*
 * Judges a sale against the customer's credit limit and payment history.
 */
#include "data/intelligence/credit_check.h"

bool CreditCheck::exceedsLimit() const {
    const auto& limit = collections.creditLimitMinor;
    if (!limit || limit->is_zero()) return false;
    return potentialExposureMinor() > abs(*limit);
}

// A customer without a score is warned about only when over the limit.
bool CreditCheck::shouldWarn() const {
    const auto& score = collections.score.paymentScore;
    return exceedsLimit() || (score && *score <= weakPaymentScore);
}
