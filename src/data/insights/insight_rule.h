#pragma once

#include "data/insights/insight.h"
#include "data/intelligence/financial_capability.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// One posted ledger line with its voucher's date (Unix seconds).
struct PostedLine {
    std::int64_t date = 0;
    std::int64_t voucherId = 0;
    std::int64_t lineId = 0;
    std::int64_t ledgerId = 0;
    std::int64_t amount = 0;  // signed, as stored
    // The ledger's place among the ledgers of all the lines read, from 0 to
    // `PostedLines::ledgerCount()`: rules keep their tallies per ledger in plain arrays by it.
    std::uint32_t ledgerSlot = 0;
};

// The posted lines of the recent part of the books, dated from a first second on, in date,
// voucher and line order. Several rules look at the same recent lines: the feed reads them once
// for all of them rather than once per rule.
class PostedLines {
public:
    // Reads the lines whose voucher is dated at or after `fromSecond`.
    static PostedLines read(AppDatabase& db, std::int64_t fromSecond);

    std::int64_t from() const { return from_; }
    // The lines dated at or after `second`, which may not lie before `from()`.
    std::span<const PostedLine> since(std::int64_t second) const;
    // How many distinct ledgers the lines name: every `ledgerSlot` lies below it.
    std::size_t ledgerCount() const { return ledgerCount_; }

private:
    std::int64_t from_ = 0;
    std::vector<PostedLine> lines_;
    std::size_t ledgerCount_ = 0;
};

// One source of dashboard alerts. A rule keeps no state: every evaluation reads the books afresh.
class InsightRule {
public:
    virtual ~InsightRule() = default;
    // What an operator must be allowed to see this rule's alerts.
    virtual FinancialCapability capability() const = 0;
    // The rule's alerts in its own order, limited by itself.
    std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment) const;
    // The first second from which the rule looks at posted lines; none for a rule that reads no lines.
    virtual std::optional<std::int64_t> linesFrom(const InsightMoment& moment) const;
    // As `evaluate`, with the posted lines already read from `linesFrom(moment)` or earlier (an
    // empty set for a rule that reads none).
    virtual std::vector<Insight> evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const = 0;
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
