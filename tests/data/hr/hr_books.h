/*
 * Sets up an in-memory stage for the payroll tests: ledgers, employees, ready-made run requests
 * and repositories that share one database. The constructor creates the ledgers and signs in the
 * manager, after which a test adds employees and calls the repositories. Operator and time are
 * plain members that the repositories read through callbacks, so a test switches either by
 * assigning to it. Row counts taken before and after a call show whether it wrote anything.
 */
#pragma once

#include "data/hr/employee_repository.h"
#include "data/hr/payroll_repository.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_repository.h"

#include <optional>

// The posting company with the payroll ledgers, a signed-in operator the test can change, and the
// HR repositories over the guard of whoever is signed in. The clock stands at 15 June 2025.
class HrBooks : public BooksFixture {
public:
    HrBooks() {
        // Takes the first row without checking that there is one, so a group with this name has to
        // exist before the constructor body runs.
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        salaryExpense = ledger("Salaries", group("Expenses"));
        gosiExpense = ledger("GOSI expense", group("Expenses"));
        eosbExpense = ledger("EOSB expense", group("Expenses"));
        salaryPayable = ledger("Salaries payable", group("Liabilities"));
        gosiPayable = ledger("GOSI payable", group("Liabilities"));
        eosbLiability = ledger("EOSB liability", group("Liabilities"));
        advances = ledger("Staff advances", group("Assets"));
        signedIn = manager;
    }

    // Every employee gets the same bank account and national id, so tests must tell them apart by
    // the returned id. Without a category the employee is not registered for GOSI.
    std::int64_t employee(const char* name, std::int64_t basic, const QDate& joined, std::optional<GosiCategory> category = {},
                          std::int64_t housing = 0, std::int64_t other = 0, std::optional<double> commission = {}) {
        auto row = EmployeesCompanion::insert(QString::fromUtf8(name), QStringLiteral("Clerk"), basic, QDateTime(joined, QTime(0, 0)));
        row.gosiCategory = category;
        row.housingAllowanceMinor = housing;
        row.otherAllowancesMinor = other;
        row.commissionRatePercent = commission;
        row.iban = QStringLiteral("SA0380000000608010167519");
        row.nationalId = QStringLiteral("1012345678");
        return db().employees().insert(row);
    }

    // Reads the row again on each call, which a test needs after changing an employee by SQL.
    Employee employeeRow(std::int64_t id) { return db().employees().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

    // Fills in every ledger, so a test for a missing one resets that field afterwards. The label
    // does not follow the dates, and two requests with the default label therefore compete for the
    // same voucher number.
    PayrollRunRequest request(std::vector<std::int64_t> ids, const QDate& from, const QDate& to, const QString& label = QStringLiteral("Feb-Mar")) const {
        return PayrollRunRequest{.currencyId = currency,
                                 .employeeIds = std::move(ids),
                                 .periodStart = QDateTime(from, QTime(0, 0)),
                                 .periodEnd = QDateTime(to, QTime(0, 0)),
                                 .periodLabel = label,
                                 .salaryExpenseLedgerId = salaryExpense,
                                 .salaryPayableLedgerId = salaryPayable,
                                 .gosiExpenseLedgerId = gosiExpense,
                                 .gosiPayableLedgerId = gosiPayable,
                                 .deductionsLedgerId = advances};
    }

    struct Counts {
        std::int64_t employees, runs, lines, vouchers, entries, requests, audit, accruals;
        bool operator==(const Counts&) const = default;
    };
    // The order has to match the fields of Counts: they share one type, so a swapped pair would
    // still compile.
    Counts counts() {
        return {count("employees"), count("payroll_runs"), count("payroll_run_lines"), count("vouchers"), count("voucher_entries"),
                count("approval_requests"), count("audit_compliance_log"), count("eosb_accrual_postings")};
    }

    std::int64_t salaryExpense = 0, gosiExpense = 0, eosbExpense = 0, salaryPayable = 0, gosiPayable = 0, eosbLiability = 0, advances = 0;
    std::optional<std::int64_t> signedIn;
    QDateTime now{QDate(2025, 6, 15), QTime(10, 0)};
    // The lambdas capture this and look up the operator and the time when called, not now. Member
    // order matters as well: the guard is handed to the three repositories and the vouchers to
    // payroll, so each must be declared before its users.
    AccessGuard guard{db(), [this] { return signedIn; }, [this] { return now; }};
    VoucherRepository vouchers{db(), year2025(), &guard, [this] { return now; }};
    EmployeeRepository employees{db(), guard, [this] { return now; }};
    PayrollRepository payroll{db(), vouchers, guard, [this] { return now; }};
};
