#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/db/tables/budgets_table.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;

// One budgeted group of a month beside what was posted to it and to every group beneath it.
// Actual is positive for income earned and for expense incurred.
struct BudgetVsActualRow {
    std::int64_t ledgerGroupId = 0;
    QString groupName;
    LedgerNature nature = LedgerNature::expense;
    BigInt budgetedMinor{};
    BigInt actualMinor{};

    BigInt varianceMinor() const { return actualMinor - budgetedMinor; }
    // Spending above the budget, or earning below it; a variance of zero never is.
    bool isAdverse() const {
        const BigInt variance = varianceMinor();
        return nature == LedgerNature::expense ? variance > 0 : variance < 0;
    }

    bool operator==(const BudgetVsActualRow&) const = default;
};

// Monthly targets per ledger group of the open year, compared afresh with the posted vouchers
// each time they are asked for. Writes pass the access guard and are followed by their audit row.
class BudgetRepository {
public:
    BudgetRepository(AppDatabase& db, const AccessGuard& guard);

    // Creates the group's budget for the month or replaces its amount: one row per group and month.
    void setBudget(const BigInt& amountMinor, std::int64_t ledgerGroupId, int month, int year) const;
    // Only a manager or an owner may delete, by the role of whoever is signed in. A budget already
    // gone deletes nothing and is no error.
    void deleteBudget(std::int64_t budgetId) const;

    std::vector<Budget> budgetsFor(int month, int year) const;
    TableWatch* watchBudgets(int month, int year, QObject* context, std::function<void(std::vector<Budget>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;

    // The month runs from its first day at local midnight up to the next month's first day;
    // posted vouchers of every type count (a reversal cancels its voucher), drafts never do. Only
    // income and expense ledgers count. A budget whose group is gone is left out.
    std::vector<BudgetVsActualRow> budgetVsActual(int month, int year) const;

private:
    AppDatabase& db_;
    const AccessGuard& guard_;
};
