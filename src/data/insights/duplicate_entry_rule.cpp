#include "data/insights/duplicate_entry_rule.h"

#include "data/db/app_database.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/insights/insights_engine.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

struct Debit {
    std::int64_t date = 0;  // Unix seconds
    std::int64_t voucherId = 0;
};

struct Group {
    std::int64_t ledgerId = 0;
    std::int64_t amount = 0;
    std::vector<Debit> debits;
};

struct GroupKey {
    std::int64_t ledgerId;
    std::int64_t amount;
    bool operator==(const GroupKey&) const = default;
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey& key) const {
        return std::hash<std::int64_t>()(key.ledgerId) * 31 + std::hash<std::int64_t>()(key.amount);
    }
};

}  // namespace

std::optional<std::int64_t> DuplicateEntryRule::linesFrom(const InsightMoment& moment) const {
    return insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
}

std::vector<Insight> DuplicateEntryRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    std::vector<Group> groups;
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> slot;
    // The window's debit lines are many and few of them pair up: voucher numbers are read only
    // for the vouchers of a pair.
    for (const PostedLine& line : lines.since(*linesFrom(moment))) {
        if (line.amount <= 0) continue;
        const GroupKey key{line.ledgerId, line.amount};
        auto [at, added] = slot.try_emplace(key, groups.size());
        if (added) groups.push_back({key.ledgerId, key.amount, {}});
        groups[at->second].debits.push_back({line.date, line.voucherId});
    }
    std::map<std::int64_t, QString> numbers;
    const auto numberOf = [&](std::int64_t voucherId) -> const QString& {
        auto known = numbers.find(voucherId);
        if (known == numbers.end()) {
            known = numbers.emplace(voucherId, db.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId}).voucherNumber).first;
        }
        return known->second;
    };
    // Both sides of every posted reversal.
    const std::set<std::int64_t> reversed = ReversedVouchers::ids(db);

    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    std::map<std::int64_t, QString> names;
    std::set<QString> emitted;
    std::vector<Insight> insights;
    for (Group& group : groups) {
        std::erase_if(group.debits, [&](const Debit& debit) { return reversed.contains(debit.voucherId); });
        for (std::size_t i = 1; i < group.debits.size() && insights.size() < kLimit; ++i) {
            const Debit& earlier = group.debits[i - 1];
            const Debit& later = group.debits[i];
            const std::int64_t gapHours = (later.date - earlier.date) / 3600;
            if (gapHours > kMaximumGapHours || gapHours < -kMaximumGapHours) continue;
            const QString first = numberOf(earlier.voucherId);
            const QString second = numberOf(later.voucherId);
            const QString id = QStringLiteral("duplicate-") + first + QLatin1Char('-') + second;
            if (!emitted.insert(id).second) continue;
            if (!names.contains(group.ledgerId)) {
                names[group.ledgerId] = db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {group.ledgerId}).name;
            }
            Insight insight;
            insight.id = id;
            insight.severity = InsightSeverity::warning;
            insight.kind = InsightKind::possibleDuplicate;
            insight.args.insert(QStringLiteral("ledger"), names.at(group.ledgerId));
            insight.args.insert(QStringLiteral("first"), first);
            insight.args.insert(QStringLiteral("second"), second);
            insight.args.insert(QStringLiteral("amount"), InsightsEngine::wholeMajorUnits(group.amount, places));
            insights.push_back(std::move(insight));
        }
        if (insights.size() >= kLimit) break;
    }
    return insights;
}
