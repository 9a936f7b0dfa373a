/*
 * Checks that the message and the two accessors keep the deciding role and the least role apart,
 * since the constructor takes both as plain OperatorRole arguments.
 */
#include "data/rbac/insufficient_approval_role_exception.h"

#include <gtest/gtest.h>

namespace {

TEST(InsufficientApprovalRoleExceptionTest, NamesTheLeastRoleFirstAndEndsWithoutAFullStop) {
    const InsufficientApprovalRoleException refusal(OperatorRole::accountant, OperatorRole::manager);
    EXPECT_STREQ(refusal.what(), "This request requires at least the manager role to decide; this operator is accountant");
    EXPECT_EQ(refusal.decidingRole(), OperatorRole::accountant);
    EXPECT_EQ(refusal.minimumRole(), OperatorRole::manager);
}

}  // namespace
