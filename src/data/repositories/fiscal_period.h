#pragma once

#include <QDateTime>

// The open fiscal year: its first and last day. A date belongs to it by calendar day.
struct FiscalPeriod {
    QDateTime firstDay;
    QDateTime lastDay;

    bool operator==(const FiscalPeriod&) const = default;
};
