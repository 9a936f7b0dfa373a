/*
 * Manages operator rows and checks their PINs. The operations that name an acting operator ask the
 * access guard first, then check the input and derive any new hash, and only then open the
 * transaction that writes the row and its audit entry. The wrong-PIN count and the lock live on
 * the operator's row: verifyPin raises or clears them, and writePin clears them with each new PIN.
 * changeOwnPin goes through verifyPin, so it shares that count and lock with sign-in.
 */
#include "data/repositories/operator_repository.h"

#include "data/db/sql/column_types.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/operator_exceptions.h"
#include "data/repositories/pin_hasher.h"

namespace {

const QString kEntityType = QStringLiteral("operator");
// Both the threshold and the zero point of the doubling in lockSeconds, so changing it moves the
// whole scale of lock times.
constexpr std::int64_t kFirstLockingWrongPin = 5;

// Runs before any hash is derived, so a refused PIN costs no derivation. The PIN is measured as
// given, without trimming.
void refuseWeakPin(const QString& pin) {
    if (pin.size() < PinHasher::kMinimumPinLength) throw WeakPinException();
}

// A new salt and the current hash form of `pin`, derived before any transaction opens so that
// the slow derivation never holds the file's write lock.
OperatorsCompanion freshPin(const QString& pin) {
    // Sets only the salt and the hash. The hash holds for this salt alone, so the two must be
    // stored together; callers add the name and role, or pass the row to writePin.
    OperatorsCompanion row;
    row.pinSalt = PinHasher::newSalt();
    row.pinHash = PinHasher::hash(pin, row.pinSalt.value(), PinHasher::kIterations);
    return row;
}

// Local time without an offset, for the audit payload; the operator's row gets the QDateTime
// itself.
QString localIsoText(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// The time as its date-time column keeps it: whole seconds.
QDateTime wholeSeconds(const QDateTime& time) { return dateTimeFromUnixSeconds(dateTimeToUnixSeconds(time)); }

}  // namespace

// The database and the guard are held by reference, so both must outlive the repository.
OperatorRepository::OperatorRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

std::vector<Operator> OperatorRepository::activeOperators() const {
    return db_.operators().select(QStringLiteral("WHERE is_active = ?"), {1});
}

std::vector<Operator> OperatorRepository::allOperators() const {
    return db_.operators().select(QStringLiteral("ORDER BY id"));
}

// The query lambda captures `this` and runs again on each refresh, so the repository must outlive
// the watch.
TableWatch* OperatorRepository::watchOperators(QObject* context, std::function<void(std::vector<Operator>)> onResult,
                                               std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Operator>>(db_, {QStringLiteral("operators")}, context, [this] { return activeOperators(); },
                                             std::move(onResult), std::move(onError));
}

TableWatch* OperatorRepository::watchAllOperators(QObject* context, std::function<void(std::vector<Operator>)> onResult,
                                                  std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Operator>>(db_, {QStringLiteral("operators")}, context, [this] { return allOperators(); },
                                             std::move(onResult), std::move(onError));
}

// There is no operator yet for the guard to check, so the empty table takes the place of a
// permission. A weak PIN or an unacceptable name is reported before that test is reached.
std::int64_t OperatorRepository::createFirstOperator(const QString& name, const QString& pin) const {
    refuseWeakPin(pin);
    const QString accepted = acceptedName(name);
    OperatorsCompanion row = freshPin(pin);
    return db_.transaction([&] {
        // Tested in the same transaction as the insert, so nothing can come between the two.
        // Inactive operators count as well, because the query has no filter.
        if (!db_.customSelect(QStringLiteral("SELECT 1 FROM operators LIMIT 1")).empty()) {
            // No role was looked up here; viewer only fills the exception's role argument.
            throw PermissionDeniedException(GuardedAction::addFirstOperator, OperatorRole::viewer);
        }
        row.name = accepted;
        row.role = OperatorRole::owner;
        const std::int64_t id = db_.operators().insert(row);
        // The new operator is both the target and the acting operator of this entry.
        logOperatorAction(QStringLiteral("add_first_operator"), id, id,
                          Json::object({{"operatorId", id}, {"name", JsonText::text(accepted)}, {"role", "owner"}}));
        return id;
    });
}

std::int64_t OperatorRepository::addOperator(std::int64_t actingOperatorId, const QString& name, const QString& pin,
                                             OperatorRole role) const {
    // The guard comes first, so a caller without permission learns nothing about PIN length or
    // taken names.
    guard_.requireActing(actingOperatorId, OperatorPermissions::canManageOperators, GuardedAction::addOperators);
    refuseWeakPin(pin);
    const QString accepted = acceptedName(name);
    OperatorsCompanion row = freshPin(pin);
    row.name = accepted;
    row.role = role;
    return db_.transaction([&] {
        const std::int64_t id = db_.operators().insert(row);
        logOperatorAction(QStringLiteral("add_operator"), id, actingOperatorId,
                          Json::object({{"operatorId", id}, {"name", JsonText::text(accepted)}, {"role", JsonText::text(enumName(role))}}));
        return id;
    });
}

void OperatorRepository::updateRole(std::int64_t actingOperatorId, std::int64_t operatorId, OperatorRole role) const {
    guard_.requireActing(actingOperatorId, OperatorPermissions::canManageOperators, GuardedAction::changeOperatorRoles);
    db_.transaction([&] {
        const Operator current = db_.operators().selectSingle(QStringLiteral("WHERE id = ?"), {operatorId});
        // Leaves only the lambda: the transaction ends with nothing written and no audit row.
        if (current.role == role) return;
        // The new role differs from the current one here, so an active owner is about to lose the
        // role. An inactive owner does not count towards the remaining owners and may change
        // freely.
        if (current.role == OperatorRole::owner && current.isActive) refuseLastOwner(operatorId);
        OperatorsCompanion change;
        change.role = role;
        db_.operators().update(change, QStringLiteral("WHERE id = ?"), {operatorId});
        logOperatorAction(QStringLiteral("change_role"), operatorId, actingOperatorId,
                          Json::object({{"operatorId", operatorId},
                                        {"previousRole", JsonText::text(enumName(current.role))},
                                        {"role", JsonText::text(enumName(role))}}));
    });
}

void OperatorRepository::setActive(std::int64_t actingOperatorId, bool active, std::int64_t operatorId) const {
    guard_.requireActing(actingOperatorId, OperatorPermissions::canManageOperators,
                         active ? GuardedAction::reactivateOperators : GuardedAction::deactivateOperators);
    db_.transaction([&] {
        const Operator current = db_.operators().selectSingle(QStringLiteral("WHERE id = ?"), {operatorId});
        if (current.isActive == active) return;
        // Only switching off an active owner can lower the number of active owners; reactivation
        // cannot, so it skips the check.
        if (!active && current.role == OperatorRole::owner) refuseLastOwner(operatorId);
        OperatorsCompanion change;
        change.isActive = active;
        db_.operators().update(change, QStringLiteral("WHERE id = ?"), {operatorId});
        logOperatorAction(active ? QStringLiteral("reactivate_operator") : QStringLiteral("deactivate_operator"), operatorId,
                          actingOperatorId, Json::object({{"operatorId", operatorId}, {"isActive", active}}));
    });
}

// The target id comes before the acting id here, the reverse of updateRole. Both are plain
// integers, so the compiler does not notice a swap.
void OperatorRepository::resetPin(const QString& newPin, std::int64_t operatorId, std::int64_t actingOperatorId) const {
    guard_.requireActing(actingOperatorId, OperatorPermissions::canManageOperators, GuardedAction::resetPins);
    refuseWeakPin(newPin);
    const OperatorsCompanion pinRow = freshPin(newPin);
    db_.transaction([&] {
        // Throws when no row has this id, which leaves the transaction before the audit entry is
        // written.
        writePin(operatorId, pinRow);
        logOperatorAction(QStringLiteral("reset_pin"), operatorId, actingOperatorId, Json::object({{"operatorId", operatorId}}));
    });
}

// The guard is not asked; knowing the current PIN is what admits the change. False also comes back
// for a deactivated operator, and a locked one makes verifyPin throw.
bool OperatorRepository::changeOwnPin(const QString& currentPin, const QString& newPin, std::int64_t operatorId) const {
    // Checked before the current PIN, so a new PIN that is too short never adds to the wrong-PIN
    // count.
    refuseWeakPin(newPin);
    // Runs outside the transaction below, so a wrong attempt is stored on its own.
    if (!verifyPin(operatorId, currentPin)) return false;
    const OperatorsCompanion pinRow = freshPin(newPin);
    db_.transaction([&] {
        writePin(operatorId, pinRow);
        logOperatorAction(QStringLiteral("change_pin"), operatorId, operatorId, Json::object({{"operatorId", operatorId}}));
    });
    return true;
}

bool OperatorRepository::verifyPin(std::int64_t operatorId, const QString& pin) const {
    const Operator stored = db_.operators().selectSingle(QStringLiteral("WHERE id = ?"), {operatorId});
    if (!stored.isActive) return false;
    // Read before the slow derivation, so a lock set below runs from the start of the check, not
    // from its end.
    const QDateTime now = clock_();
    // Tested before hashing, so a locked operator costs no derivation. The lock ends at the very
    // second it names. Its end does not reset the count: after five wrong PINs and a wait of 60
    // seconds, one more wrong PIN is the sixth and locks for 120.
    if (stored.lockedUntil && now < *stored.lockedUntil) throw OperatorLockedException(*stored.lockedUntil);

    // The stored text tells how it was made, so hashes with another iteration count still verify.
    const int iterations = PinHasher::iterationCount(stored.pinHash);
    if (PinHasher::hash(pin, stored.pinSalt, iterations) == stored.pinHash) {
        if (iterations != PinHasher::kIterations) {
            // The correct PIN is at hand, so the hash is renewed with the current iteration count.
            // writePin also clears the count and lock, which is why the other branch is not needed
            // as well.
            writePin(operatorId, freshPin(pin));
        } else if (stored.failedPinAttempts != 0 || stored.lockedUntil) {
            OperatorsCompanion clear;
            clear.failedPinAttempts = std::int64_t{0};
            // An empty optional stores null; leaving the field unset would leave the old lock in
            // place.
            clear.lockedUntil = std::optional<QDateTime>();
            db_.operators().update(clear, QStringLiteral("WHERE id = ?"), {operatorId});
        }
        return true;
    }

    db_.transaction([&] {
        // Counted from the row as it stands now, so two checks at once cannot count as one.
        const std::int64_t wrongPins =
            db_.operators().selectSingle(QStringLiteral("WHERE id = ?"), {operatorId}).failedPinAttempts + 1;
        const int seconds = lockSeconds(wrongPins);
        OperatorsCompanion count;
        count.failedPinAttempts = wrongPins;
        // Cut to what the column keeps before it is used, so the row and the audit text name the
        // same second. Below the fifth wrong PIN there is no time, and null is stored.
        const std::optional<QDateTime> until = seconds > 0 ? std::optional(wholeSeconds(now.addSecs(seconds))) : std::nullopt;
        count.lockedUntil = until;
        db_.operators().update(count, QStringLiteral("WHERE id = ?"), {operatorId});
        Json payload = Json::object({{"operatorId", operatorId}, {"wrongPins", wrongPins}});
        if (until) payload["until"] = JsonText::text(localIsoText(*until));
        logOperatorAction(seconds > 0 ? QStringLiteral("sign_in_locked") : QStringLiteral("sign_in_failed"), operatorId,
                          operatorId, payload);
    });
    return false;
}

// verifyPin does not call this, so the caller must do so after a successful sign-in. It writes no
// audit row, and an unknown id changes nothing.
void OperatorRepository::touchLastLogin(std::int64_t operatorId) const {
    OperatorsCompanion stamp;
    stamp.lastLoginAt = std::optional(clock_());
    db_.operators().update(stamp, QStringLiteral("WHERE id = ?"), {operatorId});
}

// Doubles from one minute: wrong PINs 5, 6, 7 and 8 give 60, 120, 240 and 480 seconds, and from
// the ninth on it stays at 900.
int OperatorRepository::lockSeconds(std::int64_t wrongPins) {
    if (wrongPins < kFirstLockingWrongPin) return 0;
    // Must come before the shift: it caps the time and keeps the shift between 0 and 3, however
    // large the count grows.
    if (wrongPins >= kFirstLockingWrongPin + 4) return 900;
    return 60 << (wrongPins - kFirstLockingWrongPin);
}

// Gives back the trimmed name with its letter case kept; the folded form serves only the
// comparison. With "Cashier" stored, " CASHIER " is refused. Names of inactive operators stay
// taken too.
QString OperatorRepository::acceptedName(const QString& name) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw OperatorNameRefusedException(false);
    const QString folded = trimmed.toLower();
    for (const auto& row : db_.customSelect(QStringLiteral("SELECT name FROM operators"))) {
        if (row.at(0).text().trimmed().toLower() == folded) throw OperatorNameRefusedException(true);
    }
    return trimmed;
}

// Looks only for another active owner and does not check that this operator is one; the callers do
// that. It must run in the same transaction as the change it protects.
void OperatorRepository::refuseLastOwner(std::int64_t operatorId) const {
    const auto others = db_.customSelect(
        QStringLiteral("SELECT 1 FROM operators WHERE role = ? AND is_active = ? AND id <> ? LIMIT 1"),
        {enumName(OperatorRole::owner), 1, operatorId});
    if (others.empty()) throw LastOwnerRoleException();
}

// Salt, hash, count and lock go out in one update, so a salt is never stored beside a hash made
// with another.
void OperatorRepository::writePin(std::int64_t operatorId, const OperatorsCompanion& pinRow) const {
    OperatorsCompanion change = pinRow;
    change.failedPinAttempts = std::int64_t{0};
    change.lockedUntil = std::optional<QDateTime>();
    if (db_.operators().update(change, QStringLiteral("WHERE id = ?"), {operatorId}) == 0) {
        throw MissingRowException(QStringLiteral("No row of operators matches"));
    }
}

// Writes through the same database object, so a call made inside a transaction commits or rolls
// back with the change it records.
void OperatorRepository::logOperatorAction(const QString& action, std::int64_t targetId, std::int64_t actingId,
                                           const Json& payload) const {
    AuditComplianceRepository(db_, clock_).logAction(action, payload, targetId, kEntityType, actingId);
}
