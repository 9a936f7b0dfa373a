#include "data/insights/insight_rule.h"

#include "data/db/app_database.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

QDateTime InsightMoment::windowStart(int days) const {
    const QDateTime back = now.addMSecs(-qint64(days) * 86'400'000);
    if (!yearStart) return back;
    const QDateTime first(yearStart->toLocalTime().date(), QTime(0, 0));
    return first > back ? first : back;
}

PostedLines PostedLines::read(AppDatabase& db, std::int64_t fromSecond) {
    PostedLines read;
    read.from_ = fromSecond;
    std::vector<PostedLine>& lines = read.lines_;
    db.customSelectEachInPlace(QStringLiteral("SELECT v.voucher_date, v.id, e.id, e.ledger_id, e.amount_minor FROM vouchers v "
                                              "JOIN voucher_entries e ON e.voucher_id = v.id WHERE v.status = ? AND v.voucher_date >= ?"),
                               {enumName(VoucherStatus::posted), fromSecond}, [&](const RowCursor& row) {
                                   lines.push_back({row.integer(0), row.integer(1), row.integer(2), row.integer(3), row.integer(4)});
                               });
    // Through the date index the vouchers usually come in date and id order already, each with its
    // lines together: then only each voucher's few lines need ordering. Any other order the
    // database chose is sorted whole.
    const auto voucherBefore = [](const PostedLine& a, const PostedLine& b) {
        return std::tie(a.date, a.voucherId) < std::tie(b.date, b.voucherId);
    };
    const auto lineBefore = [](const PostedLine& a, const PostedLine& b) {
        return std::tie(a.date, a.voucherId, a.lineId) < std::tie(b.date, b.voucherId, b.lineId);
    };
    if (std::is_sorted(lines.begin(), lines.end(), voucherBefore)) {
        for (auto start = lines.begin(); start != lines.end();) {
            auto end = std::find_if(start, lines.end(), [&](const PostedLine& line) { return line.voucherId != start->voucherId; });
            std::sort(start, end, lineBefore);
            start = end;
        }
    } else {
        std::sort(lines.begin(), lines.end(), lineBefore);
    }
    return read;
}

std::span<const PostedLine> PostedLines::since(std::int64_t second) const {
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), second, [](const PostedLine& line, std::int64_t s) { return line.date < s; });
    return {first, lines_.end()};
}

std::vector<Insight> InsightRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    const std::optional<std::int64_t> from = linesFrom(moment);
    return evaluate(db, moment, from ? PostedLines::read(db, *from) : PostedLines());
}

std::optional<std::int64_t> InsightRule::linesFrom(const InsightMoment&) const { return std::nullopt; }

namespace insight_values {

QString day(const QDateTime& moment) { return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString dayAfter(const QDateTime& moment, double days) { return day(moment.addDays(std::llround(days))); }

std::int64_t firstSecondAtOrAfter(const QDateTime& moment) {
    const qint64 ms = moment.toMSecsSinceEpoch();
    // Ceiling division: a stored second before the moment's fraction lies before it.
    return ms >= 0 ? (ms + 999) / 1000 : -((-ms) / 1000);
}

std::vector<Insight> firstInOrder(std::vector<Insight> insights, const std::function<bool(const Insight&, const Insight&)>& before,
                                  std::size_t limit) {
    // Positions are sorted rather than the insights themselves, which are moved once.
    std::vector<std::size_t> order(insights.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(insights[a], insights[b]); });
    std::vector<Insight> first;
    for (std::size_t i = 0; i < order.size() && first.size() < limit; ++i) first.push_back(std::move(insights[order[i]]));
    return first;
}

}  // namespace insight_values
