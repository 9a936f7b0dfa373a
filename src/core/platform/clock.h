#pragma once

#include <QDateTime>

#include <functional>

// The source of "now" for code that stamps or compares times. Production passes the system clock;
// tests pass a clock they move by hand, so nothing has to sleep.
using Clock = std::function<QDateTime()>;

inline Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}
