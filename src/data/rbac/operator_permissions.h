#pragma once

#include "data/db/enums.h"
#include "data/rbac/guarded_action.h"

// What each role may do. The predicates are handed to the access guard as the test of an
// operation, called directly by operations that test a role themselves, and used by the tab gate.
class OperatorPermissions {
public:
    using Predicate = bool (*)(OperatorRole);

    // Every role but viewer.
    static bool canPostVouchers(OperatorRole role);
    // The same test as posting: whoever keeps the books keeps their masters.
    static bool canEditMasterData(OperatorRole role);
    // Manager and owner.
    static bool canManagePayroll(OperatorRole role);
    static bool canManageCompanySettings(OperatorRole role);
    // Owner only.
    static bool canManageOperators(OperatorRole role);

    // The test an operation that names `action` applies, whether it hands it to the access guard
    // or tests the role itself. Creating the first operator is allowed only while the company has
    // no operator at all, so no role passes it here.
    static Predicate requiredFor(GuardedAction action);
};
