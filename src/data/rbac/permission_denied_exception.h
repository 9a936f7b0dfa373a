#pragma once

#include "data/db/enums.h"
#include "data/rbac/guarded_action.h"

#include <stdexcept>

// The access guard's refusal: the signed-in operator's role does not permit the action.
class PermissionDeniedException : public std::runtime_error {
public:
    PermissionDeniedException(GuardedAction action, OperatorRole role);

    GuardedAction action() const { return action_; }
    OperatorRole role() const { return role_; }

private:
    GuardedAction action_;
    OperatorRole role_;
};
