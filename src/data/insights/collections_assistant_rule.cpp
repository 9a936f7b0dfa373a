#include "data/insights/collections_assistant_rule.h"

#include "data/db/app_database.h"
#include "data/insights/insights_engine.h"
#include "data/repositories/reports_repository.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace {

constexpr qint64 kDayMsecs = 86'400'000;

}  // namespace

std::optional<std::int64_t> CollectionsAssistantRule::linesFrom(const InsightMoment& moment) const {
    // Lines dated strictly after the cut-off.
    return dateTimeToUnixSeconds(moment.now.addMSecs(-qint64(kQuietDays) * kDayMsecs)) + 1;
}

std::vector<Insight> CollectionsAssistantRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    std::set<std::int64_t> assetGroups;
    db.customSelectEach(QStringLiteral("SELECT id FROM ledger_groups WHERE nature_type = ?"), {enumName(LedgerNature::asset)},
                        [&](const ResultRow& row) { assetGroups.insert(row.at(0).integer()); });
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    std::vector<Ledger> candidates;
    for (Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        if (!assetGroups.contains(ledger.groupId) || ledger.currentBalanceMinor <= 0 || cashOrBank.contains(ledger.id)) continue;
        candidates.push_back(std::move(ledger));
    }
    // A ledger with a posted line after the cut-off is not quiet: the lines of the last 45 days
    // say which, without reading any customer's whole history. Each ledger of the lines is looked
    // at once, by its slot.
    std::unordered_set<std::int64_t> active;
    std::vector<bool> seen(lines.ledgerCount(), false);
    for (const PostedLine& line : lines.since(*linesFrom(moment))) {
        if (seen[line.ledgerSlot]) continue;
        seen[line.ledgerSlot] = true;
        active.insert(line.ledgerId);
    }
    std::erase_if(candidates, [&](const Ledger& ledger) { return active.contains(ledger.id); });
    // A ledger that does not keep bills counts when it is a party: one with a tax profile or named
    // on a posted sale. The year's sales are read for that only when such a ledger owes money and
    // has been quiet.
    if (std::any_of(candidates.begin(), candidates.end(), [](const Ledger& ledger) { return !ledger.maintainBillWise; })) {
        std::set<std::int64_t> parties;
        db.customSelectEach(QStringLiteral("SELECT ledger_id FROM party_tax_profiles UNION SELECT DISTINCT party_ledger_id FROM vouchers "
                                           "WHERE voucher_type = ? AND status = ? AND party_ledger_id IS NOT NULL"),
                            {enumName(VoucherType::sales), enumName(VoucherStatus::posted)},
                            [&](const ResultRow& row) { parties.insert(row.at(0).integer()); });
        std::erase_if(candidates, [&](const Ledger& ledger) { return !ledger.maintainBillWise && !parties.contains(ledger.id); });
    }
    const QDateTime& now = moment.now;
    const QDateTime cutOff = now.addMSecs(-qint64(kQuietDays) * kDayMsecs);
    // The last posting of each quiet one, through the ledger index.
    std::map<std::int64_t, QDateTime> lastPosting;
    for (const Ledger& ledger : candidates) {
        db.customSelectEach(QStringLiteral("SELECT MAX(v.voucher_date) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                           "WHERE e.ledger_id = ? AND v.status = ?"),
                            {ledger.id, enumName(VoucherStatus::posted)}, [&](const ResultRow& row) {
                                if (!row.at(0).isNull()) lastPosting[ledger.id] = ColumnTraits<QDateTime>::read(row.at(0));
                            });
    }

    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    std::vector<Insight> insights;
    for (const Ledger& ledger : candidates) {
        const auto last = lastPosting.find(ledger.id);
        if (last != lastPosting.end() && last->second > cutOff) continue;
        Insight insight;
        insight.id = QStringLiteral("collections-") + QString::number(ledger.id);
        insight.severity = InsightSeverity::info;
        insight.ledgerId = ledger.id;
        insight.ledgerName = ledger.name;
        insight.args.insert(QStringLiteral("ledger"), ledger.name);
        insight.args.insert(QStringLiteral("amount"), InsightsEngine::wholeMajorUnits(ledger.currentBalanceMinor, places));
        if (last != lastPosting.end()) {
            insight.kind = InsightKind::possibleOverdue;
            insight.args.insert(QStringLiteral("days"), QString::number(last->second.msecsTo(now) / kDayMsecs));
        } else {
            insight.kind = InsightKind::possibleOverdueSinceOpening;
        }
        insights.push_back(std::move(insight));
    }
    // Names compared character code by character code, from the end of the alphabet.
    return insight_values::firstInOrder(
        std::move(insights),
        [](const Insight& a, const Insight& b) {
            return QString::compare(a.ledgerName.value_or(QString()), b.ledgerName.value_or(QString()), Qt::CaseSensitive) > 0;
        },
        kLimit);
}
