/*
 * Declares the budgets table, which holds an amount for a ledger group in a given year and month.
 */
#pragma once

#include "data/db/sql/table.h"

/* Year and month are separate integers, so sort by year first and then by month. No range is
   declared for the month and no uniqueness for group, year and month, so code that needs either
   must check before it writes. */
#define KELVARO_BUDGETS_COLUMNS(C)                                                               \
    C(id, std::int64_t, "id", col::autoId())                                                     \
    C(ledgerGroupId, std::int64_t, "ledger_group_id", col::plain().references("ledger_groups"))  \
    C(periodYear, std::int64_t, "period_year", col::plain())                                     \
    C(periodMonth, std::int64_t, "period_month", col::plain())                                   \
    C(amountMinor, BigInt, "amount_minor", col::plain())                                         \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(Budget, KELVARO_BUDGETS_COLUMNS)
KELVARO_HOLDER(BudgetsCompanion, KELVARO_BUDGETS_COLUMNS,
    static BudgetsCompanion insert(std::int64_t ledgerGroupId, std::int64_t periodYear, std::int64_t periodMonth,
                                   BigInt amountMinor);)
KELVARO_TABLE(BudgetsTable, Budget, BudgetsCompanion)
