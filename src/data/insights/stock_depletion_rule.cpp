#include "data/insights/stock_depletion_rule.h"

#include "data/db/app_database.h"

#include <map>
#include <unordered_map>

namespace {

// For each stock item, the sum of the quantities that went out on posted vouchers dated from
// `from` on; an item with none has no entry.
std::map<std::int64_t, BigInt> consumptionSince(AppDatabase& db, std::int64_t from) {
    const SqlParams params{enumName(VoucherStatus::posted), from};
    // The window's lines are summed here rather than grouped by the database, which would sort
    // them first. The sums are the database's own as long as every item and quantity is a stored
    // integer and no sum leaves 64 bits; otherwise the grouped statement answers after all, with
    // its own reading of such values and its own failure on such a sum.
    std::unordered_map<std::int64_t, std::int64_t> sums;
    bool isPlain = true;
    db.customSelectEachInPlace(QStringLiteral("SELECT l.stock_item_id, l.quantity_minor FROM voucher_inventory_lines l "
                                              "JOIN vouchers v ON v.id = l.voucher_id "
                                              "WHERE l.quantity_minor < 0 AND v.status = ? AND v.voucher_date >= ?"),
                               params, [&](const RowCursor& row) {
                                   if (!isPlain) return;
                                   const SqlValue item = row.value(0);
                                   const SqlValue quantity = row.value(1);
                                   if (!item.isInteger() || !quantity.isInteger()) {
                                       isPlain = false;
                                       return;
                                   }
                                   std::int64_t& sum = sums[item.integer()];
                                   if (__builtin_add_overflow(sum, quantity.integer(), &sum)) isPlain = false;
                               });
    std::map<std::int64_t, BigInt> consumption;
    if (isPlain) {
        for (const auto& [item, sum] : sums) consumption.emplace(item, BigInt(sum));
        return consumption;
    }
    db.customSelectEach(QStringLiteral("SELECT l.stock_item_id, COALESCE(SUM(l.quantity_minor), 0) FROM voucher_inventory_lines l "
                                       "JOIN vouchers v ON v.id = l.voucher_id "
                                       "WHERE l.quantity_minor < 0 AND v.status = ? AND v.voucher_date >= ? GROUP BY l.stock_item_id"),
                        params, [&](const ResultRow& row) { consumption[row.at(0).integer()] = ColumnTraits<BigInt>::read(row.at(1)); });
    return consumption;
}

}  // namespace

std::vector<Insight> StockDepletionRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines&) const {
    const std::int64_t from = insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
    const std::vector<StockItem> items = db.stockItems().select(QStringLiteral("ORDER BY id"));
    const std::map<std::int64_t, BigInt> consumption = consumptionSince(db, from);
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
