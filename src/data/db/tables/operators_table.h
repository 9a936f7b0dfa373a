/*
 * Declares the operator row, companion and table types, with the sign-in state kept on the same
 * row as the PIN hash.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* The default for role is given as text, so it must stay a form in which OperatorRole is stored.
   The insert factory does not set role, so a caller who wants another one sets it on the
   companion. The attempt count starts at 0, and an empty lockedUntil or lastLoginAt means no time
   has been recorded. */
#define KELVARO_OPERATORS_COLUMNS(C)                                                         \
    C(id, std::int64_t, "id", col::autoId())                                                 \
    C(name, QString, "name", col::plain())                                                   \
    C(pinHash, QString, "pin_hash", col::plain())                                            \
    C(pinSalt, QString, "pin_salt", col::plain())                                            \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))                          \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                         \
    C(lastLoginAt, std::optional<QDateTime>, "last_login_at", col::plain())                  \
    C(role, OperatorRole, "role", col::plain().defaultText("owner"))                         \
    C(failedPinAttempts, std::int64_t, "failed_pin_attempts", col::plain().defaultValue(0))  \
    C(lockedUntil, std::optional<QDateTime>, "locked_until", col::plain())

KELVARO_ROW(Operator, KELVARO_OPERATORS_COLUMNS)
KELVARO_HOLDER(OperatorsCompanion, KELVARO_OPERATORS_COLUMNS,
    static OperatorsCompanion insert(QString name, QString pinHash, QString pinSalt);)
KELVARO_TABLE(OperatorsTable, Operator, OperatorsCompanion)
