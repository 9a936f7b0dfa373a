#include "data/insights/collections_assistant_rule.h"

#include "data/db/app_database.h"
#include "data/insights/insights_engine.h"
#include "data/repositories/reports_repository.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr qint64 kDayMsecs = 86'400'000;
// Well below SQLite's limit on bound values.
constexpr std::size_t kIdsPerStatement = 500;

}  // namespace

std::vector<Insight> CollectionsAssistantRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    std::set<std::int64_t> assetGroups;
    db.customSelectEach(QStringLiteral("SELECT id FROM ledger_groups WHERE nature_type = ?"), {enumName(LedgerNature::asset)},
                        [&](const ResultRow& row) { assetGroups.insert(row.at(0).integer()); });
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    std::set<std::int64_t> parties;
    db.customSelectEach(QStringLiteral("SELECT ledger_id FROM party_tax_profiles UNION SELECT DISTINCT party_ledger_id FROM vouchers "
                                       "WHERE voucher_type = ? AND status = ? AND party_ledger_id IS NOT NULL"),
                        {enumName(VoucherType::sales), enumName(VoucherStatus::posted)},
                        [&](const ResultRow& row) { parties.insert(row.at(0).integer()); });
    std::vector<Ledger> candidates;
    for (Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        if (!assetGroups.contains(ledger.groupId) || ledger.currentBalanceMinor <= 0 || cashOrBank.contains(ledger.id)) continue;
        if (!ledger.maintainBillWise && !parties.contains(ledger.id)) continue;
        candidates.push_back(std::move(ledger));
    }
    // The last posted voucher of each candidate, grouped by the database through the ledger index:
    // only the candidates' lines are read, not the whole year's.
    std::map<std::int64_t, QDateTime> lastPosting;
    for (std::size_t start = 0; start < candidates.size(); start += kIdsPerStatement) {
        SqlParams params{enumName(VoucherStatus::posted)};
        QStringList marks;
        for (std::size_t i = start; i < std::min(candidates.size(), start + kIdsPerStatement); ++i) {
            params.push_back(candidates[i].id);
            marks << QStringLiteral("?");
        }
        db.customSelectEach(QStringLiteral("SELECT e.ledger_id, MAX(v.voucher_date) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                           "WHERE v.status = ? AND e.ledger_id IN (%1) GROUP BY e.ledger_id")
                                .arg(marks.join(QLatin1Char(','))),
                            params,
                            [&](const ResultRow& row) { lastPosting[row.at(0).integer()] = ColumnTraits<QDateTime>::read(row.at(1)); });
    }

    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    const QDateTime& now = moment.now;
    const QDateTime cutOff = now.addMSecs(-qint64(kQuietDays) * kDayMsecs);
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
    std::stable_sort(insights.begin(), insights.end(), [](const Insight& a, const Insight& b) {
        return QString::compare(a.ledgerName.value_or(QString()), b.ledgerName.value_or(QString()), Qt::CaseSensitive) > 0;
    });
    if (insights.size() > kLimit) insights.resize(kLimit);
    return insights;
}
