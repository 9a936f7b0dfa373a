/*
 * Declares the eosb_accrual_postings table, which records an employee's total liability at a date
 * and the voucher that goes with it.
 */
#pragma once

#include "data/db/sql/table.h"

/* The liability is a running total: after rows of 2000 and 2600, the second posting stands for 600
   more. asOfDate is the date the total applies to and createdAt when the row was written, so order
   by asOfDate. */
#define KELVARO_EOSB_ACCRUAL_POSTINGS_COLUMNS(C)                                      \
    C(id, std::int64_t, "id", col::autoId())                                          \
    C(employeeId, std::int64_t, "employee_id", col::plain().references("employees"))  \
    C(asOfDate, QDateTime, "as_of_date", col::plain())                                \
    C(cumulativeLiabilityMinor, BigInt, "cumulative_liability_minor", col::plain())   \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))     \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(EosbAccrualPosting, KELVARO_EOSB_ACCRUAL_POSTINGS_COLUMNS)
KELVARO_HOLDER(EosbAccrualPostingsCompanion, KELVARO_EOSB_ACCRUAL_POSTINGS_COLUMNS,
    static EosbAccrualPostingsCompanion insert(std::int64_t employeeId, QDateTime asOfDate,
                                               BigInt cumulativeLiabilityMinor, std::int64_t voucherId);)
KELVARO_TABLE(EosbAccrualPostingsTable, EosbAccrualPosting, EosbAccrualPostingsCompanion)
