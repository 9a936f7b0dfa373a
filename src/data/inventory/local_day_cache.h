#pragma once

#include "data/inventory/stock_instant.h"

#include <cstdint>
#include <map>

// Turns stored Unix seconds into instants, remembering the local days already met: a book holds
// thousands of movements on a few hundred days, so the time zone is asked once per day.
class LocalDayCache {
public:
    StockInstant instantAtSeconds(std::int64_t seconds);

private:
    struct Day {
        std::int64_t endSeconds;  // first second of the next local day
        std::int64_t julianDay;
    };
    // Keyed by the first second of each local day met so far.
    std::map<std::int64_t, Day> days_;
};
