/*
 * Turns each stock item the inventory repository lists as below its reorder level into one alert,
 * in the repository's order and without a limit.
 */
#include "data/insights/reorder_level_rule.h"

#include "data/db/app_database.h"
#include "data/repositories/inventory_repository.h"

std::vector<Insight> ReorderLevelRule::evaluate(AppDatabase& db, const InsightMoment&, const PostedLines&) const {
    std::vector<Insight> insights;
    for (const StockItem& item : InventoryRepository(db).belowReorderLevel()) {
        Insight insight;
        // Built from the item's id alone, so the alert keeps its identity when the quantity or
        // name changes.
        insight.id = QStringLiteral("reorder-level-") + QString::number(item.id);
        // Zero and negative stock are both critical; 1 minor unit left is still a warning.
        insight.severity = item.currentQtyMinor > 0 ? InsightSeverity::warning : InsightSeverity::critical;
        insight.kind = InsightKind::reorderLevel;
        insight.args.insert(QStringLiteral("item"), item.name);
        insight.args.insert(QStringLiteral("qty"), bigIntToString(item.currentQtyMinor));
        insight.args.insert(QStringLiteral("level"), bigIntToString(item.reorderLevelMinor.value_or(BigInt(0))));
        insights.push_back(std::move(insight));
    }
    return insights;
}
