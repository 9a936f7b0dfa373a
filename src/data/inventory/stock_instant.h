#pragma once

#include <QDateTime>

#include <compare>
#include <cstdint>

// A moment of a stock movement with its local calendar day worked out once. The replays order
// movements by day and by moment thousands of times per call; asking the time zone each time
// would cost more than the replay itself.
class StockInstant {
public:
    StockInstant() = default;

    static StockInstant fromDateTime(const QDateTime& moment);
    static StockInstant fromMSecs(std::int64_t msecsSinceEpoch);
    // 1970-01-01 00:00 UTC: the date given to opening stock that has no receipt date of its own.
    static StockInstant epoch() { return fromMSecs(0); }

    std::int64_t msecsSinceEpoch() const { return msecs_; }
    // The local calendar day as a Julian day number.
    std::int64_t localDay() const { return localDay_; }
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(msecs_, Qt::LocalTime); }

    // Instants compare by moment; the day follows from it.
    bool operator==(const StockInstant& other) const { return msecs_ == other.msecs_; }
    std::strong_ordering operator<=>(const StockInstant& other) const { return msecs_ <=> other.msecs_; }

private:
    StockInstant(std::int64_t msecs, std::int64_t localDay) : msecs_(msecs), localDay_(localDay) {}
    friend class LocalDayCache;

    std::int64_t msecs_ = 0;
    std::int64_t localDay_ = 0;
};
