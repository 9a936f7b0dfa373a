#pragma once

#include "data/db/enums.h"
#include "data/intelligence/financial_capability.h"

#include <stdexcept>

// An analysis was asked for by a role that is not granted its capability.
class IntelligenceAccessDenied : public std::runtime_error {
public:
    IntelligenceAccessDenied(FinancialCapability capability, OperatorRole role);

    FinancialCapability capability() const { return capability_; }
    OperatorRole role() const { return role_; }

private:
    FinancialCapability capability_;
    OperatorRole role_;
};
