/*
 * Words the refusal from two counts and keeps both readable as numbers.
 */
#include "data/repositories/threshold_unreachable_exception.h"

#include <string>

// The message reverses the parameter order: (1, 3) reads "needs 3 approvals, and only 1".
ThresholdUnreachableException::ThresholdUnreachableException(std::int64_t eligibleApprovers, std::int64_t requiredTierCount)
    : std::runtime_error("This threshold needs " + std::to_string(requiredTierCount) + " approvals, and only " +
                         std::to_string(eligibleApprovers) + " manager(s) or owner(s) can approve"),
      eligibleApprovers_(eligibleApprovers),
      requiredTierCount_(requiredTierCount) {}
