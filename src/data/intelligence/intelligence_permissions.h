#pragma once

#include "data/db/enums.h"
#include "data/intelligence/financial_capability.h"

// Which role may use which family of analysis. Callers that know no role pass viewer.
class IntelligencePermissions {
public:
    static bool can(OperatorRole role, FinancialCapability capability);
    // Returns when `can` holds, else throws IntelligenceAccessDenied. Engines call it before reading.
    static void require(OperatorRole role, FinancialCapability capability);
};
