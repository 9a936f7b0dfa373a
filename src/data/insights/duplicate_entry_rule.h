#pragma once

#include "data/insights/insight_rule.h"

// The same debit to the same ledger twice within 48 hours, in the last 30 days: debit lines of
// equal amount on one ledger, taken in date order, whose neighbours' dates lie at most 48 whole
// hours apart. Both sides of a reversal are left out first, so a voucher reversed and entered
// again is no duplicate. At most five, in the order found.
class DuplicateEntryRule : public InsightRule {
public:
    static constexpr int kWindowDays = 30;
    static constexpr qint64 kMaximumGapHours = 48;
    static constexpr std::size_t kLimit = 5;

    FinancialCapability capability() const override { return FinancialCapability::positions; }
    using InsightRule::evaluate;
    std::optional<std::int64_t> linesFrom(const InsightMoment& moment) const override;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
