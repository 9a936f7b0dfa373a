#pragma once

#include "data/insights/insight_rule.h"

// A posting of the last 7 days far above its ledger's usual amounts: strictly more than the mean
// plus three standard deviations (population form) of the ledger's postings in the 83 days
// before, with at least five of those to learn from. Debits and credits count alike by their
// size. At most three, by voucher number as text.
class AnomalyWatchdogRule : public InsightRule {
public:
    static constexpr int kWindowDays = 90;
    static constexpr int kRecentDays = 7;
    static constexpr std::size_t kMinimumBaseline = 5;
    static constexpr std::size_t kLimit = 3;

    FinancialCapability capability() const override { return FinancialCapability::positions; }
    using InsightRule::evaluate;
    std::optional<std::int64_t> linesFrom(const InsightMoment& moment) const override;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
