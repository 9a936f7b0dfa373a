/*
 * Turns rows of the compliance audit log into warning insights, one for each row. The moment's
 * window start becomes a lower bound in seconds, one query filters, orders and caps the rows, and
 * its callback builds the insights in the order the rows arrive. The posted lines are not used.
 */
#include "data/insights/workflow_override_watchdog_rule.h"

#include "data/db/app_database.h"

namespace {

// These texts serve both as the query's filter and as the test for the insight's kind, so they
// must equal the stored action exactly.
const QString kDuplicateOverridden = QStringLiteral("duplicate_warning_overridden");
const QString kApprovalRejected = QStringLiteral("approval_rejected");

}  // namespace

std::vector<Insight> WorkflowOverrideWatchdogRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines&) const {
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    std::vector<Insight> insights;
    // Rows of the same second keep the order they were written in, the later one first.
    db.customSelectEach(QStringLiteral("SELECT id, operator_id, entity_id, action, occurred_at FROM audit_compliance_log "
                                       "WHERE occurred_at >= ? AND action IN (?, ?) ORDER BY occurred_at DESC, id DESC LIMIT ?"),
                        {from, kDuplicateOverridden, kApprovalRejected, static_cast<std::int64_t>(kLimit)}, [&](const ResultRow& row) {
                            const QString action = row.at(3).text();
                            Insight insight;
                            // The log row's own id keeps the insight's id the same from run to
                            // run.
                            insight.id = QStringLiteral("workflow-override-") + QString::number(row.at(0).integer());
                            insight.severity = InsightSeverity::warning;
                            // The query lets two actions through, so anything but the override is
                            // a rejection; a third action would need its own case.
                            insight.kind = action == kDuplicateOverridden ? InsightKind::duplicateWarningOverridden
                                                                          : InsightKind::approvalRejected;
                            insight.args.insert(QStringLiteral("entity"), QString::number(row.at(2).integer()));
                            insight.args.insert(QStringLiteral("action"), action);
                            insight.args.insert(QStringLiteral("operator"), QString::number(row.at(1).integer()));
                            insight.args.insert(QStringLiteral("date"), insight_values::day(ColumnTraits<QDateTime>::read(row.at(4))));
                            insights.push_back(std::move(insight));
                        });
    return insights;
}
