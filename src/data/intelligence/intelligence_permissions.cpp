/*
 * Decides access by capability first, then by role; `require` throws whenever `can` says no, so
 * both follow one rule.
 */
#include "data/intelligence/intelligence_permissions.h"

#include "data/intelligence/intelligence_access_denied.h"

bool IntelligencePermissions::can(OperatorRole role, FinancialCapability capability) {
    switch (capability) {
    case FinancialCapability::positions:
        return true;
    case FinancialCapability::audit:
        return role == OperatorRole::manager || role == OperatorRole::owner;
    case FinancialCapability::profitability:
    case FinancialCapability::counterpartyRisk:
    case FinancialCapability::forecasting:
        return role != OperatorRole::viewer;
    }
    // Reached only by a capability that no case above names; it is refused to every role, owner
    // included.
    return false;
}

void IntelligencePermissions::require(OperatorRole role, FinancialCapability capability) {
    if (!can(role, capability)) throw IntelligenceAccessDenied(capability, role);
}
