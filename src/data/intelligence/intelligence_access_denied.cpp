/*
 * Builds the exception's text once, from the enum names of role and capability, and keeps both
 * values for a handler to read.
 */
#include "data/intelligence/intelligence_access_denied.h"

IntelligenceAccessDenied::IntelligenceAccessDenied(FinancialCapability capability, OperatorRole role)
    : std::runtime_error(QStringLiteral("Operator role %1 may not access %2 intelligence")
                             .arg(enumName(role), enumName(capability))
                             .toStdString()),
      capability_(capability),
      role_(role) {}
