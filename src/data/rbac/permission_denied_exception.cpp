/*
 * Puts the role and action names into the message and keeps both values for handlers that need
 * them.
 */
#include "data/rbac/permission_denied_exception.h"

PermissionDeniedException::PermissionDeniedException(GuardedAction action, OperatorRole role)
    : std::runtime_error(QStringLiteral("This operator's role (%1) is not permitted: %2")
                             .arg(enumName(role), enumName(action))
                             .toStdString()),
      action_(action),
      role_(role) {}
