/*
 * Turns stored seconds into instants that carry their local day, trying the last day found, then
 * the days met so far, and only then Qt's time zone conversion.
 */
#include "data/inventory/local_day_cache.h"

StockInstant LocalDayCache::instantAtSeconds(std::int64_t seconds) {
    const std::int64_t msecs = seconds * 1000;
    if (seconds >= lastStart_ && seconds < last_.endSeconds) return StockInstant(msecs, last_.julianDay);
    // Only the day before this one can hold `seconds`, and its end needs checking since days
    // between known ones may be missing.
    auto after = days_.upper_bound(seconds);
    if (after != days_.begin()) {
        const auto& [start, day] = *std::prev(after);
        if (seconds >= start && seconds < day.endSeconds) {
            lastStart_ = start;
            last_ = day;
            return StockInstant(msecs, day.julianDay);
        }
    }
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).date();
    const std::int64_t start = date.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    // Taken from the next date, not as start plus 86400, since a clock change makes a day shorter
    // or longer.
    const std::int64_t end = date.addDays(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    days_[start] = Day{end, date.toJulianDay()};
    lastStart_ = start;
    last_ = Day{end, date.toJulianDay()};
    return StockInstant(msecs, date.toJulianDay());
}

QDateTime LocalDayCache::dateTimeOf(const StockInstant& instant) {
    auto [entry, isNew] = dateTimes_.try_emplace(instant.msecsSinceEpoch());
    if (isNew) entry->second = instant.toDateTime();
    return entry->second;
}
