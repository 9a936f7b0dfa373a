/*
 * Defines the budgets table and builds the companion for a ledger group's budget in one month.
 */
#include "data/db/tables/budgets_table.h"

KELVARO_DEFINE_TABLE(BudgetsTable, Budget, BudgetsCompanion, "budgets", KELVARO_BUDGETS_COLUMNS)

BudgetsCompanion BudgetsCompanion::insert(std::int64_t ledgerGroupId, std::int64_t periodYear, std::int64_t periodMonth,
                                          BigInt amountMinor) {
    // Just id and createdAt are left out, and both have defaults.
    BudgetsCompanion h;
    h.ledgerGroupId = ledgerGroupId;
    h.periodYear = periodYear;
    h.periodMonth = periodMonth;
    h.amountMinor = std::move(amountMinor);
    return h;
}
