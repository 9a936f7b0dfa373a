/*
 * Checks IntelligencePermissions from both sides: `can` against a full table of roles and
 * capabilities, and `require` for one granted and one refused pair, including what the thrown
 * IntelligenceAccessDenied carries.
 */
#include "data/intelligence/intelligence_permissions.h"

#include "data/intelligence/intelligence_access_denied.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

TEST(IntelligencePermissionsTest, EachRoleGetsItsCapabilities) {
    using C = FinancialCapability;
    using R = OperatorRole;
    // Granted capabilities per role, in the order positions, profitability, counterpartyRisk, audit, forecasting.
    const std::vector<std::pair<R, std::array<bool, 5>>> table = {
        {R::viewer, {true, false, false, false, false}},
        {R::accountant, {true, true, true, false, true}},
        {R::manager, {true, true, true, true, true}},
        {R::owner, {true, true, true, true, true}},
    };
    // The array is read by enumIndex, so its columns must stay in the order of
    // FinancialCapability, and a new capability needs a column here. A role left out of the table
    // is not checked.
    for (const auto& [role, granted] : table) {
        for (const C capability : enumValues<C>()) {
            EXPECT_EQ(IntelligencePermissions::can(role, capability), granted[enumIndex(capability)])
                << enumName(role).toStdString() << " " << enumName(capability).toStdString();
        }
    }
}

TEST(IntelligencePermissionsTest, RequireRefusesWithTheCapabilityAndRole) {
    EXPECT_NO_THROW(IntelligencePermissions::require(OperatorRole::accountant, FinancialCapability::counterpartyRisk));
    // Caught by hand rather than with EXPECT_THROW, because the capability, role and text are
    // compared too. FAIL is reached only when `require` returns normally.
    try {
        IntelligencePermissions::require(OperatorRole::accountant, FinancialCapability::audit);
        FAIL() << "an accountant may not use the audit analyses";
    } catch (const IntelligenceAccessDenied& denied) {
        EXPECT_EQ(denied.capability(), FinancialCapability::audit);
        EXPECT_EQ(denied.role(), OperatorRole::accountant);
        EXPECT_STREQ(denied.what(), "Operator role accountant may not access audit intelligence");
    }
}

}  // namespace
