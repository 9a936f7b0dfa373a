/*
 * Checks, stores and audits changes to employees, and reads them back. Each write first asks the
 * access guard, then cleans and checks its input where it has any, and finally changes the row and
 * records the change in one transaction. Refusals are thrown before the write, so a refused input
 * leaves neither a row nor an audit entry. The static checks hold no state and can be used without
 * a repository.
 */
#include "data/hr/employee_repository.h"

#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"

namespace {

// Accepts 0 to 9 only, whereas QChar::isDigit would also take digits of other scripts, such as
// Arabic-Indic ones. An empty view passes, so callers check the length as well.
bool isAsciiDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Trims the ends but keeps inner spaces: "  12 34 " becomes "12 34", and a text of blanks becomes
// none.
std::optional<QString> blankToNull(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// An absent text is written as JSON null, so its key still appears in the audit entry.
Json optionalText(const std::optional<QString>& text) { return text ? JsonText::text(*text) : Json(nullptr); }

template <class T>
Json optionalValue(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The pay state put into the audit, built once from the new values and once from the old row so
// that both sides have the same keys. The money members are references, so a snapshot must not
// outlive the EmployeePay or Employee it was built from.
struct PaySnapshot {
    std::int64_t employeeId;
    const BigInt& baseSalaryMinor;
    std::optional<double> commissionRatePercent;
    const BigInt& housingAllowanceMinor;
    bool housingInKind;
    const BigInt& otherAllowancesMinor;
    std::optional<GosiCategory> gosiCategory;
    std::optional<QString> gosiNumber;
    std::optional<std::int64_t> employeeBasisPoints;
    std::optional<std::int64_t> employerBasisPoints;
    bool ibanOnFile;
    bool nationalIdOnFile;

    Json json() const {
        // Amounts are written as decimal text, which keeps every digit even where a BigInt exceeds
        // what a JSON number can hold exactly.
        return Json::object({
            {"employeeId", employeeId},
            {"baseSalaryMinor", baseSalaryMinor.str()},
            {"commissionRatePercent", optionalValue(commissionRatePercent)},
            {"housingAllowanceMinor", housingAllowanceMinor.str()},
            {"housingInKind", housingInKind},
            {"otherAllowancesMinor", otherAllowancesMinor.str()},
            {"gosiCategory", gosiCategory ? JsonText::text(enumName(*gosiCategory)) : Json(nullptr)},
            {"gosiNumber", optionalText(gosiNumber)},
            {"gosiCustomEmployeeBasisPoints", optionalValue(employeeBasisPoints)},
            {"gosiCustomEmployerBasisPoints", optionalValue(employerBasisPoints)},
            {"ibanOnFile", ibanOnFile},
            {"nationalIdOnFile", nationalIdOnFile},
        });
    }
};

}  // namespace

// The database and guard are held by reference and must outlive the repository. The clock serves
// the audit entry of `updatePay`.
EmployeeRepository::EmployeeRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

bool EmployeeRepository::checkDigitsPass(const QString& iban) {
    // A shorter text has no complete country code and check digits to move.
    if (iban.size() < 4) return false;
    // The test reads the country code and check digits last, so "SA03" followed by 20 digits
    // becomes those 20 digits followed by "SA03".
    const QString moved = iban.mid(4) + iban.left(4);
    int remainder = 0;
    // The text is read as one long decimal number, far beyond 64 bits, so only its remainder by 97
    // is carried from character to character.
    for (const QChar c : moved) {
        if (c >= u'0' && c <= u'9') {
            remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
        } else if (c >= u'A' && c <= u'Z') {
            const int value = c.unicode() - u'A' + 10;
            // A letter stands for two digits, A = 10 to Z = 35, hence the factor 100 instead of
            // 10. For "SA", S gives 28, then A gives (28 * 100 + 10) % 97 = 94. The remainder
            // stays below 97, so the int cannot overflow.
            remainder = (remainder * 100 + value) % 97;
        } else {
            return false;
        }
    }
    return remainder == 1;
}

std::optional<QString> EmployeeRepository::normaliseIban(const QString& typed) {
    QString iban = typed;
    // Only the plain space is dropped. Other separators, such as hyphens, stay in and make the
    // text fail the form check.
    iban.remove(u' ');
    iban = iban.toUpper();
    if (iban.isEmpty()) return std::nullopt;
    const bool wellFormed = iban.size() == 24 && iban.startsWith(QLatin1String("SA")) && isAsciiDigits(QStringView(iban).mid(2));
    // The form is tested first, so the check digits are only computed for "SA" and digits. Both
    // failures give the same reason.
    if (!wellFormed || !checkDigitsPass(iban)) throw EmployeeInputRefusedException(EmployeeInputRefusal::invalidIban);
    return iban;
}

std::optional<QString> EmployeeRepository::normaliseNationalId(const QString& typed) {
    QString id = typed.trimmed();
    if (id.isEmpty()) return std::nullopt;
    id.remove(u' ');
    // The length is measured after inner spaces are gone, so "10 2345 6789" is accepted as
    // 1023456789. The number is checked for form alone, without a check digit.
    if (id.size() != 10 || !isAsciiDigits(id)) throw EmployeeInputRefusedException(EmployeeInputRefusal::invalidNationalId);
    return id;
}

// Zero is allowed, and an absent rate or basis-point figure counts as zero. Both writers call this
// before the IBAN and national ID checks, so a negative amount is the reason reported when several
// details are wrong.
void EmployeeRepository::refuseNegative(const EmployeePay& pay) {
    const double rate = pay.commissionRatePercent.value_or(0);
    // A rate that is not a number is no usable rate either.
    const bool negative = pay.baseSalaryMinor < 0 || pay.housingAllowanceMinor < 0 || pay.otherAllowancesMinor < 0 || !(rate >= 0) ||
                          pay.gosiCustomEmployeeBasisPoints.value_or(0) < 0 || pay.gosiCustomEmployerBasisPoints.value_or(0) < 0;
    if (negative) throw EmployeeInputRefusedException(EmployeeInputRefusal::negativeAmount);
}

std::int64_t EmployeeRepository::createEmployee(const NewEmployee& employee) const {
    guard_.require(OperatorPermissions::canManagePayroll, GuardedAction::addEmployees);
    const EmployeePay& pay = employee.pay;
    refuseNegative(pay);
    // Both texts are checked before the transaction opens, and the row receives the cleaned forms,
    // not what was typed.
    const std::optional<QString> iban = normaliseIban(pay.iban);
    const std::optional<QString> nationalId = normaliseNationalId(pay.nationalId);

    auto row = EmployeesCompanion::insert(employee.name, employee.position, pay.baseSalaryMinor, employee.joinDate);
    row.commissionRatePercent = pay.commissionRatePercent;
    row.gosiCategory = pay.gosiCategory;
    row.gosiNumber = blankToNull(pay.gosiNumber);
    row.housingAllowanceMinor = pay.housingAllowanceMinor;
    row.housingInKind = pay.housingInKind;
    row.otherAllowancesMinor = pay.otherAllowancesMinor;
    row.nationalId = nationalId;
    row.gosiCustomEmployeeBasisPoints = pay.gosiCustomEmployeeBasisPoints;
    row.gosiCustomEmployerBasisPoints = pay.gosiCustomEmployerBasisPoints;
    row.iban = iban;
    // The row and its audit entry share a transaction, so neither is kept without the other. The
    // entry needs the id that the insert returns, which fixes their order.
    return db_.transaction([&] {
        const std::int64_t id = db_.employees().insert(row);
        guard_.record(QStringLiteral("employee"), id, QStringLiteral("create"),
                      Json::object({{"name", JsonText::text(employee.name)},
                                    {"position", JsonText::text(employee.position)},
                                    {"joinDate", JsonText::text(employee.joinDate.toString(Qt::ISODate))},
                                    {"ibanPresent", iban.has_value()}}));
        return id;
    });
}

void EmployeeRepository::updatePay(std::int64_t employeeId, const EmployeePay& pay) const {
    guard_.require(OperatorPermissions::canManagePayroll, GuardedAction::changePay);
    // The guard passed, so someone with the right is signed in: the change is made in their name.
    const std::int64_t operatorId = guard_.signedInOperatorId().value_or(0);
    refuseNegative(pay);
    const std::optional<QString> iban = normaliseIban(pay.iban);

    db_.transaction([&] {
        // The old row must be read before the update, since it supplies the "before" half of the
        // audit entry.
        const Employee before = db_.employees().selectSingle(QStringLiteral("WHERE id = ?"), {employeeId});
        // A bad national ID throws here, inside the transaction but still ahead of the update.
        const std::optional<QString> nationalId = normaliseNationalId(pay.nationalId);
        const std::optional<QString> gosiNumber = blankToNull(pay.gosiNumber);

        // `pay` is taken as the complete new state, not as a patch: all its fields are assigned. A
        // caller changing one figure must pass the others along, or a salary left at its default
        // would be stored as 0.
        EmployeesCompanion changes;
        changes.baseSalaryMinor = pay.baseSalaryMinor;
        changes.commissionRatePercent = pay.commissionRatePercent;
        changes.housingAllowanceMinor = pay.housingAllowanceMinor;
        changes.housingInKind = pay.housingInKind;
        changes.otherAllowancesMinor = pay.otherAllowancesMinor;
        changes.gosiCategory = pay.gosiCategory;
        changes.gosiNumber = gosiNumber;
        changes.gosiCustomEmployeeBasisPoints = pay.gosiCustomEmployeeBasisPoints;
        changes.gosiCustomEmployerBasisPoints = pay.gosiCustomEmployerBasisPoints;
        changes.nationalId = nationalId;
        changes.iban = iban;
        db_.employees().update(changes, QStringLiteral("WHERE id = ?"), {employeeId});

        // Uses the cleaned GOSI number, so the audit shows what was stored.
        const PaySnapshot after{employeeId, pay.baseSalaryMinor, pay.commissionRatePercent, pay.housingAllowanceMinor,
                                pay.housingInKind, pay.otherAllowancesMinor, pay.gosiCategory, gosiNumber,
                                pay.gosiCustomEmployeeBasisPoints, pay.gosiCustomEmployerBasisPoints, iban.has_value(),
                                nationalId.has_value()};
        const PaySnapshot previous{employeeId, before.baseSalaryMinor, before.commissionRatePercent, before.housingAllowanceMinor,
                                   before.housingInKind, before.otherAllowancesMinor, before.gosiCategory, before.gosiNumber,
                                   before.gosiCustomEmployeeBasisPoints, before.gosiCustomEmployerBasisPoints,
                                   before.iban.has_value(), before.nationalId.has_value()};
        // The new state is the entry's main content, and the old one sits beside it under
        // "before".
        AuditComplianceRepository(db_, clock_).logAction(QStringLiteral("updatePay"), after.json(), employeeId,
                                                         QStringLiteral("employee"), operatorId,
                                                         Json::object({{"before", previous.json()}}));
    });
}

void EmployeeRepository::deactivate(std::int64_t employeeId) const {
    guard_.require(OperatorPermissions::canManagePayroll, GuardedAction::deactivateEmployees);
    db_.transaction([&] {
        EmployeesCompanion changes;
        changes.isActive = false;
        // No updated row means no such employee, so nothing is recorded. The return leaves only
        // the lambda. The condition is the id alone, so someone already inactive still matches.
        if (db_.employees().update(changes, QStringLiteral("WHERE id = ?"), {employeeId}) == 0) return;
        guard_.record(QStringLiteral("employee"), employeeId, QStringLiteral("deactivate"), Json::object({{"isActive", false}}));
    });
}

std::vector<Employee> EmployeeRepository::activeEmployees() const {
    return db_.employees().select(QStringLiteral("WHERE is_active = 1 ORDER BY id"));
}

std::vector<Employee> EmployeeRepository::allEmployees() const { return db_.employees().select(QStringLiteral("ORDER BY id")); }

// The query captures `this`, so the repository must outlive the watch. Changes to inactive
// employees also touch the watched table, though the result lists active ones only.
TableWatch* EmployeeRepository::watchEmployees(QObject* context, std::function<void(std::vector<Employee>)> onResult,
                                               std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Employee>>(db_, {QStringLiteral("employees")}, context, [this] { return activeEmployees(); },
                                             std::move(onResult), std::move(onError));
}
