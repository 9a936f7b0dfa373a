#include "data/insights/stock_depletion_rule.h"

#include "data/db/app_database.h"

#include <map>

std::vector<Insight> StockDepletionRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines&) const {
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    const std::vector<StockItem> items = db.stockItems().select(QStringLiteral("ORDER BY id"));
    std::map<std::int64_t, BigInt> consumption;
    db.customSelectEach(QStringLiteral("SELECT l.stock_item_id, COALESCE(SUM(l.quantity_minor), 0) FROM voucher_inventory_lines l "
                                       "JOIN vouchers v ON v.id = l.voucher_id "
                                       "WHERE l.quantity_minor < 0 AND v.status = ? AND v.voucher_date >= ? GROUP BY l.stock_item_id"),
                        {enumName(VoucherStatus::posted), from},
                        [&](const ResultRow& row) { consumption[row.at(0).integer()] = ColumnTraits<BigInt>::read(row.at(1)); });
    std::vector<Insight> insights;
    for (const StockItem& item : items) {
        if (item.currentQtyMinor <= 0) continue;
        const auto used = consumption.find(item.id);
        if (used == consumption.end()) continue;
        const double dailyUse = (-used->second).convert_to<double>() / kWindowDays;
        if (!(dailyUse > 0)) continue;
        const double daysLeft = item.currentQtyMinor.convert_to<double>() / dailyUse;
        if (daysLeft > kHorizonDays) continue;
        Insight insight;
        insight.id = QStringLiteral("stock-depletion-") + QString::number(item.id);
        insight.severity = InsightSeverity::warning;
        insight.kind = InsightKind::stockDepletion;
        insight.args.insert(QStringLiteral("item"), item.name);
        insight.args.insert(QStringLiteral("date"), insight_values::dayAfter(moment.now, daysLeft));
        insight.args.insert(QStringLiteral("qty"), bigIntToString(item.currentQtyMinor));
        insights.push_back(std::move(insight));
    }
    return insights;
}
