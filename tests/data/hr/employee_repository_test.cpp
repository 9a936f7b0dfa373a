/*
 * Checks how employee records are created, repaid at new terms and deactivated, and what each step
 * leaves in the audit log. Input is tidied before it is stored, and bad values or a role that is
 * too low raise an exception, which a helper turns into a short word to compare. Row counts taken
 * before and after show that a refusal writes nothing. The signed-in operator is a field of the
 * fixture that the tests switch to try other roles, starting from the manager.
 */
#include "data/hr/employee_repository.h"

#include "data/hr/hr_books.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"

#include <gtest/gtest.h>

namespace {

constexpr auto kValidIban = "SA0380000000608010167519";

// Builds an employee that is accepted as it stands. The IBAN and national id default to empty,
// which means none on file, so a test can break one value at a time.
NewEmployee newEmployee(const QString& iban = {}, const QString& nationalId = {}) {
    NewEmployee e{.name = QStringLiteral("Layla"), .position = QStringLiteral("Cashier"), .joinDate = QDateTime(QDate(2024, 5, 1), QTime(9, 0))};
    e.pay.baseSalaryMinor = 800000;
    e.pay.iban = iban;
    e.pay.nationalId = nationalId;
    return e;
}

// Maps a call to "ok", the name of the refusal reason, or "denied". Any other exception passes
// through and fails the test.
std::string outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const EmployeeInputRefusedException& e) {
        return enumName(e.reason()).toStdString();
    } catch (const PermissionDeniedException&) {
        return "denied";
    }
}

class EmployeeRepositoryTest : public ::testing::Test {
protected:
    // Reads one JSON column of the newest audit row, so it must be called right after the change
    // under test, before anything else is logged. The column name goes into the SQL text because a
    // bound parameter cannot stand for an identifier.
    Json lastAudit(const char* column) {
        const auto rows = books.db().customSelect(QStringLiteral("SELECT %1 FROM audit_compliance_log ORDER BY id DESC LIMIT 1").arg(QLatin1String(column)));
        return Json::parse(rows.front().at(0).text().toStdString());
    }
    HrBooks books;
};

TEST_F(EmployeeRepositoryTest, StoresAnIbanUpperCasedWithoutSpacesAndRefusesEveryMalformedOne) {
    struct Case {
        const char* typed;
        const char* outcome;
        std::optional<QString> stored;
    };
    // Plain spaces are dropped and letters raised to upper case, and a blank entry is stored as no
    // value. Other separators are refused, not dropped. The Arabic-Indic case has the right length
    // of 24 characters, so it fails only because its last digit is not an ASCII one.
    const Case cases[] = {
        {"sa03 8000 0000 6080 1016 7519", "ok", QStringLiteral("SA0380000000608010167519")},
        {"   ", "ok", std::nullopt},
        {"", "ok", std::nullopt},
        {"GB82WEST12345698765432", "invalidIban", {}},          // another country
        {"SA038000000060801016751", "invalidIban", {}},         // 23 characters
        {"SA03800000006080101675190", "invalidIban", {}},       // 25 characters
        {"SA0480000000608010167519", "invalidIban", {}},        // wrong check digits
        {"SA0380000000608010\t167519", "invalidIban", {}},      // a tab inside
        {"SA03-8000-0000-6080-1016-7519", "invalidIban", {}},   // hyphens
        {"SA038000000060801016751٩", "invalidIban", {}},        // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        const auto before = books.counts();
        std::int64_t id = 0;
        EXPECT_EQ(outcomeOf([&] { id = books.employees.createEmployee(newEmployee(QString::fromUtf8(c.typed))); }), c.outcome) << c.typed;
        if (std::string(c.outcome) == "ok") {
            EXPECT_EQ(books.employeeRow(id).iban, c.stored) << c.typed;
            // The audit entry for a new employee records only whether an IBAN was given.
            EXPECT_EQ(lastAudit("canonical_snapshot_json")["ibanPresent"], c.stored.has_value());
        } else {
            EXPECT_EQ(books.counts(), before) << "a refusal writes nothing";
        }
    }
}

TEST_F(EmployeeRepositoryTest, TakesATenDigitNationalIdWithSpacesDroppedAndRefusesOtherForms) {
    struct Case {
        const char* typed;
        const char* outcome;
        std::optional<QString> stored;
    };
    // The refused forms have nine digits, eleven digits, ten characters with two letters, and ten
    // digits that are not ASCII.
    const Case cases[] = {
        {" 10 1234 5678 ", "ok", QStringLiteral("1012345678")}, {"  ", "ok", std::nullopt},
        {"101234567", "invalidNationalId", {}},                 {"10123456789", "invalidNationalId", {}},
        {"10123456AB", "invalidNationalId", {}},                {"١٠١٢٣٤٥٦٧٨", "invalidNationalId", {}},
    };
    for (const Case& c : cases) {
        const auto before = books.counts();
        std::int64_t id = 0;
        EXPECT_EQ(outcomeOf([&] { id = books.employees.createEmployee(newEmployee({}, QString::fromUtf8(c.typed))); }), c.outcome) << c.typed;
        if (std::string(c.outcome) == "ok") {
            EXPECT_EQ(books.employeeRow(id).nationalId, c.stored);
        } else {
            EXPECT_EQ(books.counts(), before);
        }
    }
}

TEST_F(EmployeeRepositoryTest, RefusesNegativeAmountsAndRatesFirstAndAnyoneBelowManager) {
    const auto withPay = [](auto change) {
        // The IBAN and national id are invalid too, so getting "negativeAmount" proves that
        // amounts and rates are checked before either of them.
        NewEmployee e = newEmployee(QStringLiteral("not an iban"), QStringLiteral("nope"));
        change(e.pay);
        return e;
    };
    const std::vector<NewEmployee> negatives = {
        withPay([](EmployeePay& p) { p.baseSalaryMinor = -1; }),
        withPay([](EmployeePay& p) { p.housingAllowanceMinor = -1; }),
        withPay([](EmployeePay& p) { p.otherAllowancesMinor = -1; }),
        withPay([](EmployeePay& p) { p.commissionRatePercent = -0.5; }),
        withPay([](EmployeePay& p) { p.commissionRatePercent = std::nan(""); }),
        withPay([](EmployeePay& p) { p.gosiCustomEmployeeBasisPoints = -1; }),
        withPay([](EmployeePay& p) { p.gosiCustomEmployerBasisPoints = -1; }),
    };
    const auto before = books.counts();
    for (const NewEmployee& e : negatives) EXPECT_EQ(outcomeOf([&] { books.employees.createEmployee(e); }), "negativeAmount");

    for (const std::int64_t op : {books.accountant, books.viewer}) {
        books.signedIn = op;
        // The input is invalid as well, yet the answer is "denied": the role is checked before the
        // values, so an operator without the right learns nothing about the input.
        EXPECT_EQ(outcomeOf([&] { books.employees.createEmployee(negatives.front()); }), "denied");
    }
    // With nobody signed in, even a valid employee is refused.
    books.signedIn.reset();
    EXPECT_EQ(outcomeOf([&] { books.employees.createEmployee(newEmployee()); }), "denied");
    EXPECT_EQ(books.counts(), before);
    // The audit log must still verify from end to end after all these refusals.
    const auto audit = AuditComplianceRepository(books.db()).firstBrokenEntry();
    EXPECT_FALSE(audit.has_value());
}

TEST_F(EmployeeRepositoryTest, PayChangeKeepsABeforeAndAfterSnapshotWithoutTheIbanOrIdValues) {
    NewEmployee e = newEmployee(QString::fromLatin1(kValidIban), QStringLiteral("1012345678"));
    e.pay.gosiNumber = QStringLiteral("  778  ");
    const std::int64_t id = books.employees.createEmployee(e);
    EXPECT_EQ(books.employeeRow(id).gosiNumber, QStringLiteral("778"));

    // The IBAN is left out and the GOSI number is blank. A pay change replaces the whole pay part
    // instead of merging it, so both end up with no value on file, while the national id survives
    // because it is passed again.
    EmployeePay pay{.baseSalaryMinor = 900000, .commissionRatePercent = 2.5, .housingAllowanceMinor = 100000, .housingInKind = false,
                    .otherAllowancesMinor = 0, .gosiCategory = GosiCategory::saudiFrom2024, .gosiNumber = QStringLiteral("   "),
                    .nationalId = QStringLiteral("1012345678")};
    books.employees.updatePay(id, pay);

    const Employee after = books.employeeRow(id);
    EXPECT_EQ(after.baseSalaryMinor, 900000);
    EXPECT_EQ(after.iban, std::nullopt);
    EXPECT_EQ(after.gosiNumber, std::nullopt);
    EXPECT_EQ(after.name, QStringLiteral("Layla")) << "name and position are not part of the pay";

    // The snapshot holds the pay after the change and the detail holds the pay before it: 900,000
    // against 800,000. Amounts are written as strings, hence the quoted numbers.
    const Json payload = lastAudit("canonical_snapshot_json");
    const Json detail = lastAudit("change_detail_json");
    EXPECT_EQ(payload["baseSalaryMinor"], "900000");
    EXPECT_EQ(payload["gosiCategory"], "saudiFrom2024");
    EXPECT_EQ(payload["ibanOnFile"], false);
    EXPECT_EQ(payload["nationalIdOnFile"], true);
    EXPECT_EQ(detail["before"]["baseSalaryMinor"], "800000");
    EXPECT_EQ(detail["before"]["gosiNumber"], "778");
    EXPECT_EQ(detail["before"]["ibanOnFile"], true);
    // Both JSON texts are searched whole, so the IBAN or national id is caught under whatever key
    // it might appear; only the on-file flags may reveal that they exist.
    const std::string everything = payload.dump() + detail.dump();
    EXPECT_EQ(everything.find(kValidIban), std::string::npos);
    EXPECT_EQ(everything.find("1012345678"), std::string::npos);
    const auto actor = books.db().customSelect(QStringLiteral("SELECT operator_id, action FROM audit_compliance_log ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(actor.front().at(0).integer(), books.manager);
    EXPECT_EQ(actor.front().at(1).text(), QStringLiteral("updatePay"));

    // A refused change, even one found inside the transaction, writes nothing.
    const auto before = books.counts();
    pay.nationalId = QStringLiteral("123");
    EXPECT_EQ(outcomeOf([&] { books.employees.updatePay(id, pay); }), "invalidNationalId");
    books.signedIn = books.accountant;
    // With the id cleared the input is valid again, so the role alone causes this refusal. Had the
    // change gone through, the stored id would be gone, which the last check rules out.
    pay.nationalId.clear();
    EXPECT_EQ(outcomeOf([&] { books.employees.updatePay(id, pay); }), "denied");
    EXPECT_EQ(books.counts(), before);
    EXPECT_EQ(books.employeeRow(id).nationalId, QStringLiteral("1012345678"));
}

TEST_F(EmployeeRepositoryTest, DeactivatedEmployeesLeaveTheActiveListButStayOnFile) {
    // Both have the same name and no IBAN or national id, so blank values do not clash between
    // employees.
    const std::int64_t a = books.employees.createEmployee(newEmployee());
    const std::int64_t b = books.employees.createEmployee(newEmployee());
    books.signedIn = books.accountant;
    EXPECT_EQ(outcomeOf([&] { books.employees.deactivate(a); }), "denied");
    books.signedIn = books.owner;
    // Deactivation by the owner keeps the row: the active list falls to one while the full list
    // still has two.
    books.employees.deactivate(a);
    const auto active = books.employees.activeEmployees();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.front().id, b);
    EXPECT_EQ(books.employees.allEmployees().size(), 2u);
    // The whole object is compared, so the audit entry may hold this one flag and nothing more
    // about the employee.
    EXPECT_EQ(lastAudit("canonical_snapshot_json"), Json::object({{"isActive", false}}));
}

}  // namespace
