#pragma once

#include "core/platform/clock.h"
#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/rbac/guarded_action.h"
#include "data/rbac/operator_permissions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The permission gate of one open company file. It finds the role of whoever is signed in at the
// moment of each check (nothing is cached, so a role change, a deactivation or a sign-out takes
// effect on the next operation), refuses what that role may not do, and records audit rows on
// behalf of the signed-in operator.
//
// Nobody signed in, a missing or deactivated operator, and anyone while the file is open
// read-only (a closed year) count as viewer.
class AccessGuard {
public:
    // The id of the signed-in operator, or nothing; called at every check.
    using OperatorLookup = std::function<std::optional<std::int64_t>()>;

    AccessGuard(AppDatabase& db, OperatorLookup signedInOperator, Clock clock = systemClock());

    // The signed-in operator's id; nothing while nobody is signed in or the file is read-only.
    std::optional<std::int64_t> signedInOperatorId() const;

    OperatorRole role() const;

    // Throws PermissionDeniedException(action, role) unless `permission` holds for role().
    void require(OperatorPermissions::Predicate permission, GuardedAction action) const;

    // For operations whose caller names the acting operator: the named operator must be the one
    // signed in (anyone else counts as viewer), and the signed-in role must pass `permission`.
    void requireActing(std::int64_t actingOperatorId, OperatorPermissions::Predicate permission, GuardedAction action) const;

    // Appends one audit row for the signed-in operator with `details` as its snapshot; writes
    // nothing while nobody is signed in or the file is read-only. The role is not tested here.
    void record(const QString& entityType, std::int64_t entityId, const QString& action, const Json& details) const;

private:
    AppDatabase& db_;
    OperatorLookup signedInOperator_;
    Clock clock_;
};
