/*
 * Builds the message from both role names, the required one first, and keeps the roles so that a
 * catcher need not parse text.
 */
#include "data/rbac/insufficient_approval_role_exception.h"

InsufficientApprovalRoleException::InsufficientApprovalRoleException(OperatorRole decidingRole, OperatorRole minimumRole)
    : std::runtime_error(QStringLiteral("This request requires at least the %1 role to decide; this operator is %2")
                             .arg(enumName(minimumRole), enumName(decidingRole))
                             .toStdString()),
      decidingRole_(decidingRole),
      minimumRole_(minimumRole) {}
