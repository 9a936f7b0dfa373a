/*
 * Declares the types for a payroll run, the parent row that payroll lines refer to by id.
 */
#pragma once

#include "data/db/sql/table.h"

/* The resulting voucher is unset on a companion from insert, so a run can be stored before its
   voucher exists and linked to it later. Neither the label nor the dates are unique, so the list
   allows two runs for one period. */
#define KELVARO_PAYROLL_RUNS_COLUMNS(C)                                                                              \
    C(id, std::int64_t, "id", col::autoId())                                                                         \
    C(periodLabel, QString, "period_label", col::plain())                                                            \
    C(periodStart, QDateTime, "period_start", col::plain())                                                          \
    C(periodEnd, QDateTime, "period_end", col::plain())                                                              \
    C(createdByOperatorId, std::int64_t, "created_by_operator_id", col::plain().references("operators"))             \
    C(resultingVoucherId, std::optional<std::int64_t>, "resulting_voucher_id", col::plain().references("vouchers"))  \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(PayrollRun, KELVARO_PAYROLL_RUNS_COLUMNS)
KELVARO_HOLDER(PayrollRunsCompanion, KELVARO_PAYROLL_RUNS_COLUMNS,
    static PayrollRunsCompanion insert(QString periodLabel, QDateTime periodStart, QDateTime periodEnd,
                                       std::int64_t createdByOperatorId);)
KELVARO_TABLE(PayrollRunsTable, PayrollRun, PayrollRunsCompanion)
