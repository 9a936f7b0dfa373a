/*
 * Copies a credit check's results into a self-contained warning, leaving the limit decision to
 * CreditCheck.
 */
#include "data/intelligence/credit_limit_warning.h"

CreditLimitWarning CreditLimitWarning::from(const CreditCheck& check) {
    return {check.collections.customerName, check.potentialExposureMinor(), check.collections.creditLimitMinor,
            check.exceedsLimit(), check.collections.score.paymentScore};
}
