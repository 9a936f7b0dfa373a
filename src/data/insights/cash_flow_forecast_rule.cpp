#include "data/insights/cash_flow_forecast_rule.h"

#include "data/db/app_database.h"
#include "data/repositories/reports_repository.h"

#include <map>
#include <set>

std::vector<Insight> CashFlowForecastRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    if (cashOrBank.empty()) return {};
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    // The window's lines read once, counted and summed per ledger by the database: one pass over
    // the window costs less than one pass per cash or bank ledger.
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> flows;
    db.customSelectEach(QStringLiteral("SELECT e.ledger_id, COUNT(*), SUM(e.amount_minor) FROM vouchers v "
                                       "JOIN voucher_entries e ON e.voucher_id = v.id "
                                       "WHERE v.status = ? AND v.voucher_date >= ? GROUP BY e.ledger_id"),
                        {enumName(VoucherStatus::posted), from}, [&](const ResultRow& row) {
                            if (cashOrBank.contains(row.at(0).integer())) flows[row.at(0).integer()] = {row.at(1).integer(), row.at(2).integer()};
                        });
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
