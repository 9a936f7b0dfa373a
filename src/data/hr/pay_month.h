#pragma once

#include "core/money/big_int.h"

#include <QDate>

#include <vector>

// One calendar month of a pay period: the days paid in it and the month's length.
struct PayMonth {
    int year = 0;
    int month = 0;
    int firstDay = 0;
    int lastDay = 0;
    int daysInMonth = 0;

    // The part of a monthly amount earned from `firstDay` to `lastDay`. Shares are differences of
    // one rounded running total, so adjacent ranges add up exactly and a full month pays it all.
    BigInt share(const BigInt& monthlyAmount) const { return upTo(monthlyAmount, lastDay) - upTo(monthlyAmount, firstDay - 1); }
    // The part earned from the 1st through `day`, halves rounded up.
    BigInt upTo(const BigInt& monthlyAmount, int day) const;

    QDate lastDate() const { return QDate(year, month, daysInMonth); }

    bool operator==(const PayMonth&) const = default;

    // The months of the period from the later of its start and the join date; none when the join
    // date is after the end. Only the calendar days of the three dates count.
    static std::vector<PayMonth> of(const QDate& periodStart, const QDate& periodEnd, const QDate& joinDate);
};
