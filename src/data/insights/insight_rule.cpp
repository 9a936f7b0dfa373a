#include "data/insights/insight_rule.h"

#include <algorithm>
#include <cmath>
#include <numeric>

QDateTime InsightMoment::windowStart(int days) const {
    const QDateTime back = now.addMSecs(-qint64(days) * 86'400'000);
    if (!yearStart) return back;
    const QDateTime first(yearStart->toLocalTime().date(), QTime(0, 0));
    return first > back ? first : back;
}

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
