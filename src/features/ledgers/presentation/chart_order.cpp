/*
 * Turns flat lists of groups, ledgers and currencies into the order and amounts that the chart of
 * accounts shows. The functions keep no state between calls and work only on their arguments.
 * Parent links are followed by id in both directions of use, for the indented tree and for
 * collecting a subtree, and both walks end even when the links form a loop.
 */
#include "features/ledgers/presentation/chart_order.h"

#include "core/localization/accounting_labels.h"

#include <algorithm>
#include <map>

std::vector<GroupTreeRow> groupTreeOrder(const std::vector<LedgerGroup>& groups, AppLanguage language) {
    // Groups without a parent gather under the empty key, which is where the walk starts. A loop
    // of parents is not reachable from there.
    std::map<std::optional<std::int64_t>, std::vector<const LedgerGroup*>> children;
    for (const LedgerGroup& group : groups) children[group.parentGroupId].push_back(&group);
    for (auto& [parent, siblings] : children) {
        // Display names are worked out once per group before sorting, not in each comparison.
        std::vector<std::pair<QString, const LedgerGroup*>> named;
        named.reserve(siblings.size());
        for (const LedgerGroup* g : siblings) named.emplace_back(ledgerGroupDisplayName(language, *g), g);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < named.size(); ++i) siblings[i] = named[i].second;
    }
    std::vector<GroupTreeRow> rows;
    rows.reserve(groups.size());
    std::unordered_set<std::int64_t> placed;
    // Iterative depth-first walk, so that a deep chart cannot exhaust the stack.
    std::vector<GroupTreeRow> pending;
    const auto pushChildren = [&](std::optional<std::int64_t> parent, int depth) {
        const auto it = children.find(parent);
        if (it == children.end()) return;
        // Pushed in reverse because the last one pushed is popped first: siblings sorted as 4, 7
        // go in as 7, 4 and come out as 4, 7, with all of 4's subtree before 7.
        for (auto g = it->second.rbegin(); g != it->second.rend(); ++g) pending.push_back({(*g)->id, depth});
    };
    pushChildren(std::nullopt, 0);
    while (!pending.empty()) {
        const GroupTreeRow row = pending.back();
        pending.pop_back();
        // An id that occurs twice in the input is placed, and its children expanded, only once.
        if (!placed.insert(row.groupId).second) continue;
        rows.push_back(row);
        pushChildren(row.groupId, row.depth + 1);
    }
    return rows;
}

std::unordered_set<std::int64_t> descendantGroupIds(const std::vector<LedgerGroup>& groups, std::int64_t rootId) {
    std::unordered_set<std::int64_t> result{rootId};
    std::unordered_set<std::int64_t> frontier{rootId};
    // Each pass goes one level down: with 2 under 1 and 3 under 2, the frontier from root 1 is
    // {1}, {2}, {3}, then empty. Skipping ids already in the result ends loops.
    while (!frontier.empty()) {
        std::unordered_set<std::int64_t> next;
        for (const LedgerGroup& group : groups) {
            if (group.parentGroupId && frontier.contains(*group.parentGroupId) && !result.contains(group.id)) {
                next.insert(group.id);
            }
        }
        result.insert(next.begin(), next.end());
        frontier = std::move(next);
    }
    return result;
}

bool opensOnCredit(LedgerNature nature) {
    return nature == LedgerNature::liability || nature == LedgerNature::equity || nature == LedgerNature::income;
}

std::optional<Currency> baseCurrencyOf(const std::vector<Currency>& currencies) {
    for (const Currency& currency : currencies) {
        if (currency.isBaseCurrency) return currency;
    }
    if (currencies.empty()) return std::nullopt;
    return currencies.front();
}

Money chartMoney(const BigInt& minorUnits, const std::optional<Currency>& base) {
    return base ? Money(minorUnits, base->decimalPlaces, base->symbol) : Money(minorUnits, 2, QString());
}

std::vector<Ledger> ledgersByName(std::vector<Ledger> ledgers) {
    std::stable_sort(ledgers.begin(), ledgers.end(), [](const Ledger& a, const Ledger& b) { return a.name < b.name; });
    return ledgers;
}
