#include "data/insights/insights_engine.h"

#include "data/db/app_database.h"
#include "data/insights/anomaly_watchdog_rule.h"
#include "data/insights/cash_flow_forecast_rule.h"
#include "data/insights/collections_assistant_rule.h"
#include "data/insights/duplicate_entry_rule.h"
#include "data/insights/reorder_level_rule.h"
#include "data/insights/stock_depletion_rule.h"
#include "data/insights/workflow_override_watchdog_rule.h"
#include "data/intelligence/intelligence_permissions.h"

#include <algorithm>
#include <functional>
#include <optional>

const std::vector<std::unique_ptr<InsightRule>>& InsightsEngine::rules() {
    static const std::vector<std::unique_ptr<InsightRule>> all = [] {
        std::vector<std::unique_ptr<InsightRule>> list;
        list.push_back(std::make_unique<CashFlowForecastRule>());
        list.push_back(std::make_unique<AnomalyWatchdogRule>());
        list.push_back(std::make_unique<CollectionsAssistantRule>());
        list.push_back(std::make_unique<DuplicateEntryRule>());
        list.push_back(std::make_unique<StockDepletionRule>());
        list.push_back(std::make_unique<ReorderLevelRule>());
        list.push_back(std::make_unique<WorkflowOverrideWatchdogRule>());
        return list;
    }();
    return all;
}

std::vector<Insight> InsightsEngine::evaluateAll(AppDatabase& db, OperatorRole role, const InsightMoment& moment) {
    // One job of the connection's worker: no write of this database lands while the feed reads.
    return db.onWorker([&] {
        std::vector<const InsightRule*> allowed;
        std::optional<std::int64_t> linesFrom;
        for (const auto& rule : rules()) {
            if (!IntelligencePermissions::can(role, rule->capability())) continue;
            allowed.push_back(rule.get());
            if (const auto from = rule->linesFrom(moment)) linesFrom = std::min(linesFrom.value_or(*from), *from);
        }
        // The recent lines are read once for every rule that looks at them; a failure to read them
        // fails the whole feed.
        const PostedLines lines = linesFrom ? PostedLines::read(db, *linesFrom) : PostedLines();
        // The rules are started together, each on a connection as the database reads at once, and
        // their alerts joined in the rules' order; when one fails, the first failure in that order
        // fails the feed once every rule has ended.
        std::vector<std::function<std::vector<Insight>(AppDatabase&)>> jobs;
        for (const InsightRule* rule : allowed) {
            jobs.push_back([rule, &moment, &lines](AppDatabase& on) { return rule->evaluate(on, moment, lines); });
        }
        std::vector<Insight> feed;
        for (std::vector<Insight>& list : db.readTogether(jobs)) {
            feed.insert(feed.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
        }
        return feed;
    });
}

QString InsightsEngine::wholeMajorUnits(const BigInt& minor, std::int64_t decimalPlaces) {
    BigInt scale = 1;
    for (std::int64_t i = 0; i < decimalPlaces; ++i) scale *= 10;
    const BigInt magnitude = minor < 0 ? BigInt(-minor) : minor;
    BigInt whole = magnitude / scale;
    if ((magnitude % scale) * 2 >= scale && scale > 1) whole += 1;
    return QString::fromStdString((minor < 0 ? BigInt(-whole) : whole).str());
}

std::int64_t InsightsEngine::baseDecimalPlaces(AppDatabase& db) {
    const auto rows = db.customSelect(QStringLiteral("SELECT decimal_places FROM currencies ORDER BY is_base_currency DESC, id LIMIT 1"));
    return rows.empty() ? 2 : rows.front().at(0).integer();
}
