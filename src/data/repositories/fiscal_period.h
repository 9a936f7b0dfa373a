#pragma once

#include <QDateTime>

// The open fiscal year: its first and last day. A date belongs to it by calendar day.
struct FiscalPeriod {
    QDateTime firstDay;
    QDateTime lastDay;

    // Whether the local calendar day of `date` lies between the two days, both included, whatever
    // the times of day.
    bool contains(const QDateTime& date) const {
        const QDate day = date.toLocalTime().date();
        return day >= firstDay.toLocalTime().date() && day <= lastDay.toLocalTime().date();
    }

    bool operator==(const FiscalPeriod&) const = default;
};
