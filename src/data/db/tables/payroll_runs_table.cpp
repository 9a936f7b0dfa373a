/*
 * Defines the payroll run table and starts a companion from the period and the operator. The start
 * is not compared with the end, so callers must pass them in order.
 */
#include "data/db/tables/payroll_runs_table.h"

KELVARO_DEFINE_TABLE(PayrollRunsTable, PayrollRun, PayrollRunsCompanion, "payroll_runs", KELVARO_PAYROLL_RUNS_COLUMNS)

PayrollRunsCompanion PayrollRunsCompanion::insert(QString periodLabel, QDateTime periodStart, QDateTime periodEnd,
                                                  std::int64_t createdByOperatorId) {
    PayrollRunsCompanion h;
    h.periodLabel = std::move(periodLabel);
    h.periodStart = std::move(periodStart);
    h.periodEnd = std::move(periodEnd);
    h.createdByOperatorId = createdByOperatorId;
    return h;
}
