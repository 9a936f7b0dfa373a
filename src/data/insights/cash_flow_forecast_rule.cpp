#include "data/insights/cash_flow_forecast_rule.h"

#include "data/db/app_database.h"
#include "data/repositories/reports_repository.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// Well below SQLite's limit on bound values.
constexpr std::size_t kLedgersPerStatement = 500;

}  // namespace

std::vector<Insight> CashFlowForecastRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    if (cashOrBank.empty()) return {};
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    // The window's lines read once per batch of cash and bank ledgers, counted and summed per
    // ledger by the database. The unary plus keeps SQLite walking the window by date rather than
    // every line of those ledgers for the whole year; only their lines reach the grouping.
    const std::vector<std::int64_t> ids(cashOrBank.begin(), cashOrBank.end());
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> flows;
    for (std::size_t start = 0; start < ids.size(); start += kLedgersPerStatement) {
        const std::size_t end = std::min(ids.size(), start + kLedgersPerStatement);
        SqlParams params{enumName(VoucherStatus::posted), from};
        QStringList marks;
        for (std::size_t i = start; i < end; ++i) {
            params.push_back(ids[i]);
            marks << QStringLiteral("?");
        }
        db.customSelectEach(QStringLiteral("SELECT e.ledger_id, COUNT(*), SUM(e.amount_minor) FROM vouchers v "
                                           "JOIN voucher_entries e ON e.voucher_id = v.id "
                                           "WHERE v.status = ? AND v.voucher_date >= ? AND +e.ledger_id IN (%1) GROUP BY e.ledger_id")
                                .arg(marks.join(QLatin1Char(','))),
                            params, [&](const ResultRow& row) { flows[row.at(0).integer()] = {row.at(1).integer(), row.at(2).integer()}; });
    }
    std::vector<Insight> insights;
    for (const Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        const auto flow = flows.find(ledger.id);
        if (flow == flows.end() || flow->second.first < kMinimumEntries) continue;
        const double dailyNetFlow = static_cast<double>(flow->second.second) / kWindowDays;
        if (dailyNetFlow >= 0) continue;
        const double daysLeft = ledger.currentBalanceMinor.convert_to<double>() / -dailyNetFlow;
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
