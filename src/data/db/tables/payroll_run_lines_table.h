/*
 * Declares the types for one employee's line in a payroll run. The run must be stored first,
 * because a line carries its id. The insert factory covers base salary, commission and gross pay;
 * the remaining amounts are set on the companion afterwards when they apply.
 */
#pragma once

#include "data/db/sql/table.h"

/* Allowances and deductions default to 0, but netPayMinor is optional without a default, so a line
   created through insert alone has no net pay, which readers must tell apart from a net pay of 0.
   No entry is unique, so the list itself permits two lines for one employee in a run. */
#define KELVARO_PAYROLL_RUN_LINES_COLUMNS(C)                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                  \
    C(payrollRunId, std::int64_t, "payroll_run_id", col::plain().references("payroll_runs"))  \
    C(employeeId, std::int64_t, "employee_id", col::plain().references("employees"))          \
    C(baseSalaryMinor, BigInt, "base_salary_minor", col::plain())                             \
    C(commissionMinor, BigInt, "commission_minor", col::plain())                              \
    C(grossPayMinor, BigInt, "gross_pay_minor", col::plain())                                 \
    C(housingMinor, BigInt, "housing_minor", col::plain().defaultValue(0))                    \
    C(otherAllowancesMinor, BigInt, "other_allowances_minor", col::plain().defaultValue(0))   \
    C(gosiBaseMinor, BigInt, "gosi_base_minor", col::plain().defaultValue(0))                 \
    C(gosiEmployeeMinor, BigInt, "gosi_employee_minor", col::plain().defaultValue(0))         \
    C(gosiEmployerMinor, BigInt, "gosi_employer_minor", col::plain().defaultValue(0))         \
    C(otherDeductionsMinor, BigInt, "other_deductions_minor", col::plain().defaultValue(0))   \
    C(netPayMinor, std::optional<BigInt>, "net_pay_minor", col::plain())

KELVARO_ROW(PayrollRunLine, KELVARO_PAYROLL_RUN_LINES_COLUMNS)
KELVARO_HOLDER(PayrollRunLinesCompanion, KELVARO_PAYROLL_RUN_LINES_COLUMNS,
    static PayrollRunLinesCompanion insert(std::int64_t payrollRunId, std::int64_t employeeId, BigInt baseSalaryMinor,
                                           BigInt commissionMinor, BigInt grossPayMinor);)
KELVARO_TABLE(PayrollRunLinesTable, PayrollRunLine, PayrollRunLinesCompanion)
