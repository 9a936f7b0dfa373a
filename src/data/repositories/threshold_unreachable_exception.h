#pragma once

#include <cstdint>
#include <stdexcept>

// A threshold asks for more approvals than the company has active managers and owners to give.
class ThresholdUnreachableException : public std::runtime_error {
public:
    ThresholdUnreachableException(std::int64_t eligibleApprovers, std::int64_t requiredTierCount);
    std::int64_t eligibleApprovers() const { return eligibleApprovers_; }
    std::int64_t requiredTierCount() const { return requiredTierCount_; }

private:
    std::int64_t eligibleApprovers_;
    std::int64_t requiredTierCount_;
};
