#pragma once

#include "data/insights/insight_rule.h"

// What an owner should see of the last 14 days' workflow: postings made despite the duplicate
// warning and rejected approval requests, as the compliance audit log recorded them. The five
// most recent, newest first.
class WorkflowOverrideWatchdogRule : public InsightRule {
public:
    static constexpr int kWindowDays = 14;
    static constexpr std::size_t kLimit = 5;

    FinancialCapability capability() const override { return FinancialCapability::audit; }
    using InsightRule::evaluate;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
