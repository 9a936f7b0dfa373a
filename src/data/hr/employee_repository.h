#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/db/tables/employees_table.h"
#include "data/hr/employee_input_refused_exception.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;

// The editable pay and identity details of an employee.
struct EmployeePay {
    BigInt baseSalaryMinor{};
    std::optional<double> commissionRatePercent{};
    BigInt housingAllowanceMinor{};
    bool housingInKind = false;
    BigInt otherAllowancesMinor{};
    std::optional<GosiCategory> gosiCategory{};
    QString gosiNumber{};
    std::optional<std::int64_t> gosiCustomEmployeeBasisPoints{};
    std::optional<std::int64_t> gosiCustomEmployerBasisPoints{};
    QString nationalId{};
    QString iban{};
};

// Everything a new employee starts with: the pay and identity details plus who and since when.
struct NewEmployee {
    QString name{};
    QString position{};
    QDateTime joinDate{};
    EmployeePay pay{};
};

// The employees of the open company. Employees are never deleted: a deactivated one keeps past
// runs and vouchers and only drops out of the list and of new runs. Every change passes the
// access guard and acts in the name of whoever is signed in; the audit records whether an IBAN
// and a national ID are on file, never their values.
class EmployeeRepository {
public:
    EmployeeRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    std::int64_t createEmployee(const NewEmployee& employee) const;
    void updatePay(std::int64_t employeeId, const EmployeePay& pay) const;
    void deactivate(std::int64_t employeeId) const;

    std::vector<Employee> activeEmployees() const;
    std::vector<Employee> allEmployees() const;
    // The active employees in table order, now and after every change of the employees table.
    TableWatch* watchEmployees(QObject* context, std::function<void(std::vector<Employee>)> onResult,
                               std::function<void(std::exception_ptr)> onError = {}) const;

    // Spaces dropped and upper-cased; none for a blank text. Refuses anything but "SA" and 22
    // ASCII digits whose ISO 13616 check digits hold.
    static std::optional<QString> normaliseIban(const QString& typed);
    // Trimmed and without spaces; none for a blank text. Refuses anything but ten ASCII digits.
    static std::optional<QString> normaliseNationalId(const QString& typed);
    // The ISO 13616 mod-97 test of an upper-case IBAN.
    static bool checkDigitsPass(const QString& iban);

private:
    static void refuseNegative(const EmployeePay& pay);

    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
