/*
 * Builds the messages and carried values of the errors about operator PINs, names and roles.
 */
#include "data/repositories/operator_exceptions.h"

// The message shows local time, while lockedUntil_ keeps the value as passed. The base class is
// initialised first, so the text is formatted before the argument is moved.
OperatorLockedException::OperatorLockedException(QDateTime lockedUntil)
    : std::runtime_error(QStringLiteral("Too many wrong PINs. Try again after %1.")
                             .arg(lockedUntil.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                             .toStdString()),
      lockedUntil_(std::move(lockedUntil)) {}

WeakPinException::WeakPinException() : std::runtime_error("A PIN needs at least 4 characters.") {}

OperatorNameRefusedException::OperatorNameRefusedException(bool isTaken)
    : std::runtime_error(isTaken ? "An operator with this name already exists." : "An operator needs a name."),
      isTaken_(isTaken) {}

LastOwnerRoleException::LastOwnerRoleException()
    : std::runtime_error("The last owner cannot be given another role. Make another operator an owner first.") {}
