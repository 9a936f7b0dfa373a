/*
 * Keeps monthly budget amounts per ledger group and sets them against posted vouchers. Both writes
 * ask the guard first, change the table and then record what they did. The comparison reads the
 * month's budgets, totals the postings per group in one query, and then walks down the group tree
 * from each budgeted group, adding up in memory. Nothing of that comparison is stored.
 */
#include "data/repositories/budget_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <set>

namespace {

// The audit snapshot shared by setting and deleting. The amount goes in as decimal text because a
// big integer may have more digits than a JSON number keeps for its readers.
Json budgetDetails(std::int64_t groupId, std::int64_t year, std::int64_t month, const BigInt& amount) {
    return Json::object({{"ledgerGroupId", groupId}, {"year", year}, {"month", month}, {"amountMinor", amount.str()}});
}

}  // namespace

BudgetRepository::BudgetRepository(AppDatabase& db, const AccessGuard& guard) : db_(db), guard_(guard) {}

void BudgetRepository::setBudget(const BigInt& amountMinor, std::int64_t ledgerGroupId, int month, int year) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::setBudgets);
    // Should several rows match the group and month, the one with the lowest id is read and
    // changed.
    const std::optional<Budget> existing = db_.budgets().selectOne(
        QStringLiteral("WHERE ledger_group_id = ? AND period_year = ? AND period_month = ? ORDER BY id LIMIT 1"),
        {ledgerGroupId, year, month});
    if (!existing) {
        const std::int64_t id = db_.budgets().insert(BudgetsCompanion::insert(ledgerGroupId, year, month, amountMinor));
        guard_.record(QStringLiteral("budget"), id, QStringLiteral("set"), budgetDetails(ledgerGroupId, year, month, amountMinor));
        return;
    }
    // Only the amount is set here, so the group, year and month of the row stay as stored.
    BudgetsCompanion change;
    change.amountMinor = amountMinor;
    db_.budgets().update(change, QStringLiteral("WHERE id = ?"), {existing->id});
    Json details = budgetDetails(ledgerGroupId, year, month, amountMinor);
    // New and replaced budgets are both recorded as "set"; this extra entry tells them apart. The
    // value is still the former amount because the row was read before the update.
    details["wasMinor"] = existing->amountMinor.str();
    guard_.record(QStringLiteral("budget"), existing->id, QStringLiteral("set"), details);
}

void BudgetRepository::deleteBudget(std::int64_t budgetId) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::deleteBudgets);
    // The role is the guard's, never the caller's word for it.
    const OperatorRole role = guard_.role();
    // A second condition on top of the permission: a role that may edit master data but is neither
    // manager nor owner is still refused.
    if (role != OperatorRole::manager && role != OperatorRole::owner) throw PermissionDeniedException(GuardedAction::deleteBudgets, role);
    // Read before deleting, since the audit row describes the group, month and amount that are
    // about to go.
    const std::optional<Budget> row = db_.budgets().selectOne(QStringLiteral("WHERE id = ?"), {budgetId});
    if (!row) return;
    db_.budgets().deleteWhere(QStringLiteral("WHERE id = ?"), {budgetId});
    guard_.record(QStringLiteral("budget"), budgetId, QStringLiteral("delete"),
                  budgetDetails(row->ledgerGroupId, row->periodYear, row->periodMonth, row->amountMinor));
}

std::vector<Budget> BudgetRepository::budgetsFor(int month, int year) const {
    return db_.budgets().select(QStringLiteral("WHERE period_year = ? AND period_month = ? ORDER BY id"), {year, month});
}

TableWatch* BudgetRepository::watchBudgets(int month, int year, QObject* context, std::function<void(std::vector<Budget>)> onResult,
                                           std::function<void(std::exception_ptr)> onError) const {
    // The query captures `this`, so the repository has to outlive the watch.
    return watchQuery<std::vector<Budget>>(db_, {QStringLiteral("budgets")}, context, [this, month, year] { return budgetsFor(month, year); },
                                           std::move(onResult), std::move(onError));
}

std::vector<BudgetVsActualRow> BudgetRepository::budgetVsActual(int month, int year) const {
    return db_.onWorker([&] {
        std::vector<BudgetVsActualRow> rows;
        const std::vector<Budget> budgets = budgetsFor(month, year);
        if (budgets.empty()) return rows;

        const std::vector<LedgerGroup> groupList = db_.ledgerGroups().select(QStringLiteral("ORDER BY id"));
        // Holds pointers into groupList, which therefore must not be changed or go out of scope
        // while this map is used.
        std::map<std::int64_t, const LedgerGroup*> groups;
        std::map<std::int64_t, std::vector<std::int64_t>> children;
        for (const LedgerGroup& group : groupList) groups.emplace(group.id, &group);
        for (const LedgerGroup& group : groupList) {
            if (group.parentGroupId) children[*group.parentGroupId].push_back(group.id);
        }

        const QDateTime from(QDate(year, month, 1), QTime(0, 0));
        // Exclusive upper bound. Adding a month to the first day also carries the year: for
        // December 2025 the range runs from 1 December 2025 up to, but not including, 1 January
        // 2026.
        const QDateTime to(QDate(year, month, 1).addMonths(1), QTime(0, 0));
        // Income is credited, so its sum is negated; expense keeps the stored sign.
        std::map<std::int64_t, BigInt> totals;
        // In SQLite a CROSS JOIN fixes the loop order: vouchers are narrowed by status and date
        // first, and entries are then looked up per voucher. A plain JOIN would let the planner
        // start from the entries.
        db_.customSelectEach(
            QStringLiteral("SELECT l.group_id, g.nature_type, SUM(e.amount_minor) FROM vouchers v "
                           "CROSS JOIN voucher_entries e ON e.voucher_id = v.id JOIN ledgers l ON l.id = e.ledger_id "
                           "JOIN ledger_groups g ON g.id = l.group_id "
                           "WHERE v.status = ? AND v.voucher_date >= ? AND v.voucher_date < ? AND g.nature_type IN (?, ?) "
                           "GROUP BY l.group_id"),
            {enumName(VoucherStatus::posted), ColumnTraits<QDateTime>::write(from), ColumnTraits<QDateTime>::write(to),
             enumName(LedgerNature::income), enumName(LedgerNature::expense)},
            [&](const ResultRow& row) {
                const BigInt sum = row.at(2).isNull() ? BigInt(0) : ColumnTraits<BigInt>::read(row.at(2));
                const bool income = ColumnTraits<LedgerNature>::read(row.at(1)) == LedgerNature::income;
                // A stored sum of -5000 on an income group becomes 5000 earned; 3000 on an expense
                // group stays 3000. Signing each group by its own nature here lets the walk below
                // simply add.
                totals[row.at(0).integer()] += income ? BigInt(-sum) : sum;
            });

        for (const Budget& budget : budgets) {
            const auto group = groups.find(budget.ledgerGroupId);
            if (group == groups.end()) continue;
            BigInt actual = 0;
            // A visited set keeps a loop in the parent links from being walked for ever.
            std::set<std::int64_t> visited;
            // Walks from the budgeted group through everything beneath it. With 300 posted to the
            // group itself, 200 to one child and nothing to another, actual is 500. If the child
            // has a budget too, its 200 counts in both rows, as each budget starts its own walk.
            std::vector<std::int64_t> stack{budget.ledgerGroupId};
            while (!stack.empty()) {
                const std::int64_t id = stack.back();
                stack.pop_back();
                if (!visited.insert(id).second) continue;
                if (const auto total = totals.find(id); total != totals.end()) actual += total->second;
                if (const auto below = children.find(id); below != children.end()) stack.insert(stack.end(), below->second.begin(), below->second.end());
            }
            rows.push_back(BudgetVsActualRow{group->first, group->second->name, group->second->natureType, budget.amountMinor, actual});
        }
        return rows;
    });
}
