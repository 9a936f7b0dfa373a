/*
 * Declares the employees table, which holds an employee's job, pay, allowances, social insurance
 * and bank details. One column list produces the row, the companion and the table. The companion
 * serves both for inserting and, through the row's copyWith, for changing some fields of a row
 * already in memory.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

// Housing, other allowances and the brought-forward amount default to 0, so they can be added to
// the salary or a total without a null check. The two custom rates are whole basis points,
// hundredths of a percent: 975 means 9.75 percent. They are optional, so no custom rate can be
// told apart from a rate of 0.
#define KELVARO_EMPLOYEES_COLUMNS(C)                                                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                                          \
    C(name, QString, "name", col::plain())                                                                            \
    C(position, QString, "position", col::plain())                                                                    \
    C(baseSalaryMinor, BigInt, "base_salary_minor", col::plain())                                                     \
    C(commissionRatePercent, std::optional<double>, "commission_rate_percent", col::plain())                          \
    C(joinDate, QDateTime, "join_date", col::plain())                                                                 \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))                                                   \
    C(gosiCategory, std::optional<GosiCategory>, "gosi_category", col::plain())                                       \
    C(gosiNumber, std::optional<QString>, "gosi_number", col::plain())                                                \
    C(housingAllowanceMinor, BigInt, "housing_allowance_minor", col::plain().defaultValue(0))                         \
    C(housingInKind, bool, "housing_in_kind", col::plain().defaultValue(false))                                       \
    C(otherAllowancesMinor, BigInt, "other_allowances_minor", col::plain().defaultValue(0))                           \
    C(nationalId, std::optional<QString>, "national_id", col::plain())                                                \
    C(gosiCustomEmployeeBasisPoints, std::optional<std::int64_t>, "gosi_custom_employee_basis_points", col::plain())  \
    C(gosiCustomEmployerBasisPoints, std::optional<std::int64_t>, "gosi_custom_employer_basis_points", col::plain())  \
    C(iban, std::optional<QString>, "iban", col::plain())                                                             \
    C(eosbBroughtForwardMinor, BigInt, "eosb_brought_forward_minor", col::plain().defaultValue(0))

// The row type comes first and its copyWith takes the companion, so the name must be known here. A
// reference to an incomplete type is enough for the declaration, while the body needs the full
// type and so lives in the .cpp file.
struct EmployeesCompanion;
KELVARO_ROW(Employee, KELVARO_EMPLOYEES_COLUMNS,
    // A copy with the present entries of `changes` put in place of the row's own values.
    Employee copyWith(const EmployeesCompanion& changes) const;)
KELVARO_HOLDER(EmployeesCompanion, KELVARO_EMPLOYEES_COLUMNS,
    static EmployeesCompanion insert(QString name, QString position, BigInt baseSalaryMinor, QDateTime joinDate);)
KELVARO_TABLE(EmployeesTable, Employee, EmployeesCompanion)
