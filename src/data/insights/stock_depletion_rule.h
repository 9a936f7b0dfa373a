#pragma once

#include "data/insights/insight_rule.h"

// Stock items that run out within 14 days at their consumption of the last 90: what went out of
// stock in the window divided by 90, against the stored quantity on hand. Receipts do not offset
// consumption; an item with nothing on hand is left to the reorder alert.
class StockDepletionRule : public InsightRule {
public:
    static constexpr int kWindowDays = 90;
    static constexpr double kHorizonDays = 14;

    FinancialCapability capability() const override { return FinancialCapability::positions; }
    using InsightRule::evaluate;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
