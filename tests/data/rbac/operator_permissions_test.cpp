/*
 * Checks the five role predicates against a table of four roles, spelling out each answer.
 */
#include "data/rbac/operator_permissions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using R = OperatorRole;

TEST(OperatorPermissionsTest, PredicatesByRole) {
    using P = OperatorPermissions;
    struct Case {
        OperatorRole role;
        bool post, masters, payroll, settings, operators;
    };
    // Each row keeps what the row above it may do and adds to it: posting and master data start at
    // accountant, payroll and settings at manager, operators at owner.
    const std::vector<Case> cases = {
        {R::viewer, false, false, false, false, false},
        {R::accountant, true, true, false, false, false},
        {R::manager, true, true, true, true, false},
        {R::owner, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::canPostVouchers(c.role), c.post);
        EXPECT_EQ(P::canEditMasterData(c.role), c.masters);
        EXPECT_EQ(P::canManagePayroll(c.role), c.payroll);
        EXPECT_EQ(P::canManageCompanySettings(c.role), c.settings);
        EXPECT_EQ(P::canManageOperators(c.role), c.operators);
    }
}

}  // namespace
