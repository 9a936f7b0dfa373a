#pragma once

#include "data/insights/insight.h"
#include "data/intelligence/financial_capability.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

// The moment the feed is evaluated at, on the local clock, and the first day of the open year.
// Every window of the rules counts back from `now` and stops at the year's first day: the feed
// speaks of the open year only.
struct InsightMoment {
    InsightMoment(QDateTime now, std::optional<QDateTime> yearStart = std::nullopt)  // NOLINT: a moment is its time
        : now(std::move(now)), yearStart(std::move(yearStart)) {}

    QDateTime now;
    std::optional<QDateTime> yearStart;

    // `days` × 24 hours before now, or local midnight of the year's first day when that is later.
    QDateTime windowStart(int days) const;
};

// One source of dashboard alerts. A rule keeps no state: every evaluation reads the books afresh.
class InsightRule {
public:
    virtual ~InsightRule() = default;
    // What an operator must be allowed to see this rule's alerts.
    virtual FinancialCapability capability() const = 0;
    // The rule's alerts in its own order, limited by itself.
    virtual std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment) const = 0;
};

// The forms the alerts' arguments take.
namespace insight_values {

// The local calendar day, as 2025-03-07.
QString day(const QDateTime& moment);
// `moment` plus `days` rounded to whole days, halves away from zero, as a local calendar day.
QString dayAfter(const QDateTime& moment, double days);
// The Unix second from which a stored time lies at or after `moment`.
std::int64_t firstSecondAtOrAfter(const QDateTime& moment);
// The first `limit` of `insights` in the order `before` gives, equal ones as they came.
std::vector<Insight> firstInOrder(std::vector<Insight> insights, const std::function<bool(const Insight&, const Insight&)>& before,
                                  std::size_t limit);

}  // namespace insight_values
