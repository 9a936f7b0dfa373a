#pragma once

#include "data/inventory/stock_instant.h"

// The stretch whose cost of goods sold and count figures are asked for; both ends count.
struct ValuationPeriod {
    StockInstant start;
    StockInstant end;

    static ValuationPeriod between(const QDateTime& start, const QDateTime& end) {
        return ValuationPeriod{StockInstant::fromDateTime(start), StockInstant::fromDateTime(end)};
    }

    bool contains(const StockInstant& moment) const { return moment >= start && moment <= end; }
};
