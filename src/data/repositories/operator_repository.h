#pragma once

#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/rbac/access_guard.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class QObject;
class TableWatch;

// The operators of one company file: the first owner, adding operators, roles, deactivation, PIN
// resets and changes, and PIN sign-in with a growing lock-out after repeated wrong PINs. Every
// change is written together with its audit row in one transaction. The company always keeps at
// least one active owner.
//
// Operations that name an acting operator require that operator to be the one signed in (the
// access guard's), holding the owner's role as the guard sees it. Calls are synchronous, and each
// PIN written or checked derives a key with many PBKDF2 iterations: screens run them on the
// database's worker so that the interface stays responsive.
class OperatorRepository {
public:
    OperatorRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // The active operators in stored order: the sign-in picker.
    std::vector<Operator> activeOperators() const;
    // Every operator, active or not, by id: the management screen.
    std::vector<Operator> allOperators() const;
    // The two lists, now and after every change of the operators, on the thread of `context`.
    TableWatch* watchOperators(QObject* context, std::function<void(std::vector<Operator>)> onResult,
                               std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchAllOperators(QObject* context, std::function<void(std::vector<Operator>)> onResult,
                                  std::function<void(std::exception_ptr)> onError = {}) const;

    // The company's first operator, always an owner; refused once any operator exists.
    std::int64_t createFirstOperator(const QString& name, const QString& pin) const;
    std::int64_t addOperator(std::int64_t actingOperatorId, const QString& name, const QString& pin, OperatorRole role) const;
    // Setting the role or active flag an operator already has writes nothing and audits nothing.
    void updateRole(std::int64_t actingOperatorId, std::int64_t operatorId, OperatorRole role) const;
    void setActive(std::int64_t actingOperatorId, bool active, std::int64_t operatorId) const;
    // Sets a new PIN without asking for the old one, and lifts any lock.
    void resetPin(const QString& newPin, std::int64_t operatorId, std::int64_t actingOperatorId) const;
    // False when the current PIN is wrong, which counts as a wrong PIN at sign-in.
    bool changeOwnPin(const QString& currentPin, const QString& newPin, std::int64_t operatorId) const;

    // Whether `pin` is the operator's PIN. A wrong PIN is counted and audited, and from the fifth
    // one in a row it locks the operator; while locked this throws OperatorLockedException and
    // changes nothing. A deactivated operator is refused (false) without counting anything.
    bool verifyPin(std::int64_t operatorId, const QString& pin) const;
    void touchLastLogin(std::int64_t operatorId) const;

    // How long sign-in stays locked after the `wrongPins`-th wrong PIN in a row (0 below five).
    static int lockSeconds(std::int64_t wrongPins);

private:
    QString acceptedName(const QString& name) const;
    void refuseLastOwner(std::int64_t operatorId) const;
    // Stores a new salt and hash (with the count and lock cleared); a missing operator is an error.
    void writePin(std::int64_t operatorId, const OperatorsCompanion& pinRow) const;
    void logOperatorAction(const QString& action, std::int64_t targetId, std::int64_t actingId, const Json& payload) const;

    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
