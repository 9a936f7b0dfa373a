/*
 * Defines the payroll line table and starts a companion from the run, the employee and three pay
 * amounts.
 */
#include "data/db/tables/payroll_run_lines_table.h"

KELVARO_DEFINE_TABLE(PayrollRunLinesTable, PayrollRunLine, PayrollRunLinesCompanion, "payroll_run_lines",
                     KELVARO_PAYROLL_RUN_LINES_COLUMNS)

PayrollRunLinesCompanion PayrollRunLinesCompanion::insert(std::int64_t payrollRunId, std::int64_t employeeId,
                                                          BigInt baseSalaryMinor, BigInt commissionMinor,
                                                          BigInt grossPayMinor) {
    PayrollRunLinesCompanion h;
    h.payrollRunId = payrollRunId;
    h.employeeId = employeeId;
    h.baseSalaryMinor = std::move(baseSalaryMinor);
    h.commissionMinor = std::move(commissionMinor);
    // Gross pay is stored as passed; nothing here checks it against salary and commission, so the
    // caller must supply a consistent figure.
    h.grossPayMinor = std::move(grossPayMinor);
    return h;
}
