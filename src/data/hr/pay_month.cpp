/*
 * Splits a pay period into calendar months and prorates monthly amounts by day.
 */
#include "data/hr/pay_month.h"

#include "data/hr/gosi_engine.h"

// Day 0 gives 0, so a share starting on the 1st subtracts nothing.
BigInt PayMonth::upTo(const BigInt& monthlyAmount, int day) const {
    return GosiEngine::divideHalfUp(monthlyAmount * day, daysInMonth);
}

std::vector<PayMonth> PayMonth::of(const QDate& periodStart, const QDate& periodEnd, const QDate& joinDate) {
    std::vector<PayMonth> months;
    QDate first = joinDate > periodStart ? joinDate : periodStart;
    while (first <= periodEnd) {
        const int length = first.daysInMonth();
        const bool endsHere = periodEnd.year() == first.year() && periodEnd.month() == first.month();
        months.push_back(PayMonth{first.year(), first.month(), first.day(), endsHere ? periodEnd.day() : length, length});
        // Later months start on their 1st, whatever day the first one began.
        first = QDate(first.year(), first.month(), 1).addMonths(1);
    }
    return months;
}
