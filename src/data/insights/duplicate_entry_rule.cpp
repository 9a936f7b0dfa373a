#include "data/insights/duplicate_entry_rule.h"

#include "data/db/app_database.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/insights/insights_engine.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace {

struct Debit {
    std::int64_t date = 0;  // Unix seconds
    std::int64_t voucherId = 0;
};

// Numbers the groups of equal debits (one ledger, one amount) in the order each is first met. An
// open table sized to the lines keeps one flat slot per group instead of a node and a list each.
class DebitGroups {
public:
    explicit DebitGroups(std::size_t lines) {
        std::size_t size = 16;
        while (size < lines * 2) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }

    // The group of the debits of `amount` to the ledger in slot `ledgerSlot`.
    std::uint32_t of(std::uint32_t ledgerSlot, std::int64_t amount) {
        const auto mixed = (static_cast<std::uint64_t>(amount) * 0x9E3779B97F4A7C15ULL) ^ (std::uint64_t(ledgerSlot) * 0xC2B2AE3D27D4EB4FULL);
        for (std::size_t at = (mixed ^ (mixed >> 29)) & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.group == kFree) {
                slot = {amount, ledgerSlot, static_cast<std::uint32_t>(keys_.size())};
                keys_.push_back({ledgerSlot, amount});
                return slot.group;
            }
            if (slot.amount == amount && slot.ledgerSlot == ledgerSlot) return slot.group;
        }
    }
    std::size_t count() const { return keys_.size(); }
    std::int64_t amountOf(std::uint32_t group) const { return keys_[group].second; }

private:
    static constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::int64_t amount = 0;
        std::uint32_t ledgerSlot = 0;
        std::uint32_t group = kFree;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::pair<std::uint32_t, std::int64_t>> keys_;
};

}  // namespace

std::optional<std::int64_t> DuplicateEntryRule::linesFrom(const InsightMoment& moment) const {
    return insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
}

std::vector<Insight> DuplicateEntryRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    const std::span<const PostedLine> window = lines.since(*linesFrom(moment));
    // Both sides of every posted reversal.
    const std::set<std::int64_t> reversed = ReversedVouchers::ids(db);
    // The window's debit lines are many and few of them pair up. The lines of reversed vouchers
    // are left out first, so a reversed payment never decides where its ledger's pairs are ranked;
    // groups are then numbered in the order their first remaining line is read, each group's lines
    // side by side in read order.
    DebitGroups groups(window.size());
    std::vector<std::uint32_t> groupOf;
    std::vector<const PostedLine*> debitLines;
    std::vector<std::int64_t> ledgerOf;  // by group
    for (const PostedLine& line : window) {
        if (line.amount <= 0 || reversed.contains(line.voucherId)) continue;
        const std::uint32_t group = groups.of(line.ledgerSlot, line.amount);
        if (group == ledgerOf.size()) ledgerOf.push_back(line.ledgerId);
        groupOf.push_back(group);
        debitLines.push_back(&line);
    }
    std::vector<std::size_t> groupStart(groups.count() + 1, 0);
    for (const std::uint32_t group : groupOf) ++groupStart[group + 1];
    for (std::size_t g = 0; g < groups.count(); ++g) groupStart[g + 1] += groupStart[g];
    std::vector<Debit> debits(debitLines.size());
    {
        std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t i = 0; i < debitLines.size(); ++i) debits[next[groupOf[i]]++] = {debitLines[i]->date, debitLines[i]->voucherId};
    }

    std::map<std::int64_t, QString> numbers;
    const auto numberOf = [&](std::int64_t voucherId) -> const QString& {
        auto known = numbers.find(voucherId);
        if (known == numbers.end()) {
            known = numbers.emplace(voucherId, db.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId}).voucherNumber).first;
        }
        return known->second;
    };
    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    std::map<std::int64_t, QString> names;
    std::set<QString> emitted;
    std::vector<Insight> insights;
    for (std::uint32_t group = 0; group < groups.count(); ++group) {
        const std::size_t begin = groupStart[group];
        const std::size_t end = groupStart[group + 1];
        const std::int64_t ledgerId = ledgerOf[group];
        for (std::size_t i = begin + 1; i < end && insights.size() < kLimit; ++i) {
            const Debit& earlier = debits[i - 1];
            const Debit& later = debits[i];
            const std::int64_t gapHours = (later.date - earlier.date) / 3600;
            if (gapHours > kMaximumGapHours || gapHours < -kMaximumGapHours) continue;
            const QString first = numberOf(earlier.voucherId);
            const QString second = numberOf(later.voucherId);
            const QString id = QStringLiteral("duplicate-") + first + QLatin1Char('-') + second;
            if (!emitted.insert(id).second) continue;
            if (!names.contains(ledgerId)) {
                names[ledgerId] = db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {ledgerId}).name;
            }
            Insight insight;
            insight.id = id;
            insight.severity = InsightSeverity::warning;
            insight.kind = InsightKind::possibleDuplicate;
            insight.args.insert(QStringLiteral("ledger"), names.at(ledgerId));
            insight.args.insert(QStringLiteral("first"), first);
            insight.args.insert(QStringLiteral("second"), second);
            insight.args.insert(QStringLiteral("amount"), InsightsEngine::wholeMajorUnits(groups.amountOf(group), places));
            insights.push_back(std::move(insight));
        }
        if (insights.size() >= kLimit) break;
    }
    return insights;
}
