#include "data/insights/cash_flow_forecast_rule.h"

#include "data/db/app_database.h"
#include "data/repositories/reports_repository.h"

#include <set>

std::vector<Insight> CashFlowForecastRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    const std::set<std::int64_t> cashOrBank = ReportsRepository(db).cashOrBankLedgerIds();
    if (cashOrBank.empty()) return {};
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    std::vector<Insight> insights;
    for (const Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        if (!cashOrBank.contains(ledger.id)) continue;
        // One ledger's lines of the window, through the ledger index.
        const ResultRow flow = db.customSelect(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(e.amount_minor), 0) FROM voucher_entries e "
                                                              "JOIN vouchers v ON v.id = e.voucher_id "
                                                              "WHERE e.ledger_id = ? AND v.status = ? AND v.voucher_date >= ?"),
                                               {ledger.id, enumName(VoucherStatus::posted), from})
                                   .front();
        if (flow.at(0).integer() < kMinimumEntries) continue;
        const double dailyNetFlow = static_cast<double>(flow.at(1).integer()) / kWindowDays;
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
