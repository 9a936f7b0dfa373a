#pragma once

#include "data/insights/insight_rule.h"

// Stock items at or below the reorder level set for them, as the stock masters list them:
// critical when nothing is left, a warning otherwise.
class ReorderLevelRule : public InsightRule {
public:
    FinancialCapability capability() const override { return FinancialCapability::positions; }
    using InsightRule::evaluate;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
