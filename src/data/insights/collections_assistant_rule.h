#pragma once

#include "data/insights/insight_rule.h"

// Customers who still owe money and have gone quiet: ledgers under an asset group with a balance
// above zero, kept bill-wise or known as a party (a tax profile, or the party of a posted sale),
// that are not cash or bank and have had no posted voucher for 45 days. At most five, by ledger
// name from the end of the alphabet, each offering a reminder draft.
class CollectionsAssistantRule : public InsightRule {
public:
    static constexpr int kQuietDays = 45;
    static constexpr std::size_t kLimit = 5;

    FinancialCapability capability() const override { return FinancialCapability::positions; }
    using InsightRule::evaluate;
    std::optional<std::int64_t> linesFrom(const InsightMoment& moment) const override;
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const override;
};
