/*
 * Turns the signed-in operator into a role and tests it afresh on demand. The role checks and the
 * audit rows all start from signedInOperatorId, so a read-only file lowers the role and silences
 * the audit at one point.
 */
#include "data/rbac/access_guard.h"

#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"

AccessGuard::AccessGuard(AppDatabase& db, OperatorLookup signedInOperator, Clock clock)
    : db_(db), signedInOperator_(std::move(signedInOperator)), clock_(std::move(clock)) {}

std::optional<std::int64_t> AccessGuard::signedInOperatorId() const {
    // The lookup is tested before it is called, because calling an empty std::function throws.
    if (db_.isReadOnly() || !signedInOperator_) return std::nullopt;
    return signedInOperator_();
}

OperatorRole AccessGuard::role() const {
    const auto id = signedInOperatorId();
    if (!id) return OperatorRole::viewer;
    const auto row = db_.operators().selectOne(QStringLiteral("WHERE id = ?"), {*id});
    if (!row || !row->isActive) return OperatorRole::viewer;
    return row->role;
}

void AccessGuard::require(OperatorPermissions::Predicate permission, GuardedAction action) const {
    const OperatorRole current = role();
    if (!permission(current)) throw PermissionDeniedException(action, current);
}

void AccessGuard::requireActing(std::int64_t actingOperatorId, OperatorPermissions::Predicate permission,
                                GuardedAction action) const {
    // An empty optional equals no id, so with nobody signed in this refuses before the permission
    // is tested.
    if (signedInOperatorId() != actingOperatorId) throw PermissionDeniedException(action, OperatorRole::viewer);
    require(permission, action);
}

void AccessGuard::record(const QString& entityType, std::int64_t entityId, const QString& action, const Json& details) const {
    const auto id = signedInOperatorId();
    if (!id) return;
    AuditComplianceRepository(db_, clock_).logAction(action, details, entityId, entityType, *id);
}
