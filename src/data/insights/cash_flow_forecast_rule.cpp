/*
 * Warns about cash and bank ledgers whose balance, drained at the window's average daily rate,
 * reaches zero within the horizon. evaluate first adds up the posted lines per ledger slot, then
 * walks the ledgers in id order and divides each balance by its burn. The tallies come from the
 * lines handed in, while the balance is the one stored on the ledger.
 */
#include "data/insights/cash_flow_forecast_rule.h"

#include "data/db/app_database.h"
#include "data/repositories/reports_repository.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

// evaluate dereferences this result unchecked, so it has to hold a value.
std::optional<std::int64_t> CashFlowForecastRule::linesFrom(const InsightMoment& moment) const {
    return insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
}

std::vector<Insight> CashFlowForecastRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    if (cashOrBank.empty()) return {};
    // The window's lines of the cash and bank ledgers, counted and summed per ledger. The sums
    // are wide enough for any number of 64-bit amounts.
    // Kept per ledger slot of the lines; whether a slot is a cash or bank ledger is asked once.
    struct Flow {
        enum class Kind : std::uint8_t { unknown, cashOrBank, other } kind = Kind::unknown;
        std::int64_t count = 0;
        __int128 sum = 0;
    };
    // Sized once and not resized afterwards, because flows keeps pointers into it.
    std::vector<Flow> bySlot(lines.ledgerCount());
    std::map<std::int64_t, const Flow*> flows;
    for (const PostedLine& line : lines.since(*linesFrom(moment))) {
        Flow& flow = bySlot[line.ledgerSlot];
        if (flow.kind == Flow::Kind::unknown) {
            flow.kind = cashOrBank.contains(line.ledgerId) ? Flow::Kind::cashOrBank : Flow::Kind::other;
            if (flow.kind == Flow::Kind::cashOrBank) flows.emplace(line.ledgerId, &flow);
        }
        if (flow.kind == Flow::Kind::other) continue;
        ++flow.count;
        flow.sum += line.amount;
    }
    std::vector<Insight> insights;
    for (const Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        const auto flow = flows.find(ledger.id);
        // A ledger without a line in the window has no entry in flows and is skipped here.
        if (flow == flows.end() || flow->second->count < kMinimumEntries) continue;
        // The sum is signed, so a negative result means more went out than came in. A net of
        // -90,000 over the window is -1,000 a day, and a balance of 20,000 then lasts 20 days,
        // which is reported; 40,000 lasts 40 and is not.
        const double dailyNetFlow = static_cast<double>(flow->second->sum) / kWindowDays;
        if (dailyNetFlow >= 0) continue;
        const double daysLeft = ledger.currentBalanceMinor.convert_to<double>() / -dailyNetFlow;
        // A zero or overdrawn balance gives zero or fewer days and drops out here; exactly 30 days
        // still counts.
        if (!(daysLeft > 0 && daysLeft <= kHorizonDays)) continue;
        Insight insight;
        insight.id = QStringLiteral("cashflow-") + QString::number(ledger.id);
        insight.severity = InsightSeverity::critical;
        insight.kind = InsightKind::cashFlowWarning;
        insight.args.insert(QStringLiteral("ledger"), ledger.name);
        insight.args.insert(QStringLiteral("date"), insight_values::dayAfter(moment.now, daysLeft));
        insight.ledgerId = ledger.id;
        insight.ledgerName = ledger.name;
        insights.push_back(std::move(insight));
    }
    return insights;
}
