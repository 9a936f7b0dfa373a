#pragma once

#include "data/insights/insight_rule.h"

// Cash or bank ledgers that run dry within 30 days at their burn of the last 90: the window's net
// flow divided by 90, however many of those days saw a posting. A ledger with fewer than three
// posted lines in the window, one not burning cash, and one already at or below zero give nothing.
class CashFlowForecastRule : public InsightRule {
public:
    static constexpr int kWindowDays = 90;
    static constexpr int kMinimumEntries = 3;
    static constexpr double kHorizonDays = 30;

    FinancialCapability capability() const override { return FinancialCapability::forecasting; }
    using InsightRule::evaluate;
    std::optional<std::int64_t> linesFrom(const InsightMoment& moment) const override;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
