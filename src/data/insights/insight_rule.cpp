#include "data/insights/insight_rule.h"

#include <cmath>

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

}  // namespace insight_values
