/*
 * Turns a moment into epoch milliseconds and a local Julian day; the millisecond form goes through
 * the `QDateTime` one.
 */
#include "data/inventory/stock_instant.h"

StockInstant StockInstant::fromDateTime(const QDateTime& moment) {
    return StockInstant(moment.toMSecsSinceEpoch(), moment.toLocalTime().date().toJulianDay());
}

StockInstant StockInstant::fromMSecs(std::int64_t msecsSinceEpoch) {
    return fromDateTime(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime));
}
