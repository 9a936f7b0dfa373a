#pragma once

#include <cstdint>
#include <stdexcept>

// Posting held the voucher for approval instead of writing it: an approval request now holds it.
class ApprovalRequiredException : public std::runtime_error {
public:
    ApprovalRequiredException(std::int64_t approvalRequestId, std::int64_t requiredTierCount);
    std::int64_t approvalRequestId() const { return approvalRequestId_; }
    std::int64_t requiredTierCount() const { return requiredTierCount_; }

private:
    std::int64_t approvalRequestId_;
    std::int64_t requiredTierCount_;
};
