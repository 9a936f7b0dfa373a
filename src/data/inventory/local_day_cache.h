#pragma once

#include "data/inventory/stock_instant.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <unordered_map>

// Converts between stored moments and local dates, remembering what it has converted: a book
// holds thousands of movements on a few hundred days, and asking the time zone costs a system
// call each time, more than the replay of the movement itself.
class LocalDayCache {
public:
    StockInstant instantAtSeconds(std::int64_t seconds);
    QDateTime dateTimeOf(const StockInstant& instant);

private:
    struct Day {
        std::int64_t endSeconds;  // first second of the next local day
        std::int64_t julianDay;
    };
    // Keyed by the first second of each local day met so far.
    std::map<std::int64_t, Day> days_;
    // The day found last: lines of one voucher, and vouchers written one after another, mostly
    // fall on the same day.
    std::int64_t lastStart_ = 0;
    Day last_{0, 0};
    std::unordered_map<std::int64_t, QDateTime> dateTimes_;
};
