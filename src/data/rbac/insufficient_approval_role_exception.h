#pragma once

#include "data/db/enums.h"

#include <stdexcept>

// An approver's role is below the least role an approval request asks of those who decide it.
class InsufficientApprovalRoleException : public std::runtime_error {
public:
    InsufficientApprovalRoleException(OperatorRole decidingRole, OperatorRole minimumRole);

    OperatorRole decidingRole() const { return decidingRole_; }
    OperatorRole minimumRole() const { return minimumRole_; }

private:
    OperatorRole decidingRole_;
    OperatorRole minimumRole_;
};
