/*
 * Puts the tier count and the request number into the message, and keeps both as numbers so that a
 * handler need not parse the text.
 */
#include "data/repositories/approval_required_exception.h"

#include <string>

ApprovalRequiredException::ApprovalRequiredException(std::int64_t approvalRequestId, std::int64_t requiredTierCount)
    : std::runtime_error("This voucher exceeds the approval threshold and requires " + std::to_string(requiredTierCount) +
                         " approval(s) before it can be posted (request #" + std::to_string(approvalRequestId) + ")"),
      approvalRequestId_(approvalRequestId),
      requiredTierCount_(requiredTierCount) {}
