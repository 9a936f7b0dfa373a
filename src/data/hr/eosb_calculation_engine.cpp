/*
 * Computes an end-of-service award from the monthly wage and the service time, in exact integers
 * until the final rounding. `calculate` finds the last and next anniversaries, counts service in
 * days of the current service year and divides once. The resignation award is then a share of the
 * already rounded award.
 */
#include "data/hr/eosb_calculation_engine.h"

// Meant for a numerator of zero or more and a positive divisor: 5 / 2 gives 3, while 4 / 3 gives
// 1.
BigInt EosbCalculationEngine::divideHalfUp(const BigInt& numerator, const BigInt& divisor) {
    const BigInt quotient = numerator / divisor;
    const BigInt remainder = numerator % divisor;
    return 2 * remainder >= divisor ? BigInt(quotient + 1) : quotient;
}

QDate EosbCalculationEngine::anniversaryIn(int year, const QDate& day) {
    // Days that do not exist roll forward as the calendar does.
    return QDate(year, day.month(), 1).addDays(day.day() - 1);
}

BigInt EosbCalculationEngine::monthlyWageMinor(const Employee& employee) {
    return employee.baseSalaryMinor + (employee.housingInKind ? BigInt(0) : employee.housingAllowanceMinor) +
           employee.otherAllowancesMinor;
}

EosbResult EosbCalculationEngine::calculate(const Employee& employee, std::optional<QDateTime> asOf) {
    const QDate today = (asOf ? *asOf : QDateTime::currentDateTime()).date();
    const QDate joined = employee.joinDate.date();
    EosbResult result;
    result.monthlyWageMinor = monthlyWageMinor(employee);
    if (today <= joined) return result;

    int wholeYears = today.year() - joined.year();
    // Joined 15 June 2020 and leaving 1 March 2024 gives 4, less 1 because the June anniversary is
    // still ahead.
    if (anniversaryIn(today.year(), joined) > today) --wholeYears;
    const QDate last = anniversaryIn(joined.year() + wholeYears, joined);
    const QDate next = anniversaryIn(joined.year() + wholeYears + 1, joined);
    const std::int64_t daysIn = last.daysTo(today);
    const std::int64_t yearLength = last.daysTo(next);

    BigInt dayUnits = BigInt(daysIn) + BigInt(wholeYears) * yearLength;
    // Units count half months. Seven full years of 365 days give 2 * 2555 - 1825 = 3285, and 3285
    // / 730 is 4.5 months: five halves plus two full ones.
    if (wholeYears >= 5) dayUnits = 2 * dayUnits - 5 * BigInt(yearLength);
    result.awardMinor = divideHalfUp(result.monthlyWageMinor * dayUnits, 2 * BigInt(yearLength));

    // The factor counts thirds by completed years, so a day short of ten years still gives two.
    const int factor = wholeYears < 2 ? 0 : wholeYears < 5 ? 1 : wholeYears < 10 ? 2 : 3;
    result.resignationAwardMinor = divideHalfUp(result.awardMinor * factor, 3);
    result.yearsOfService = wholeYears + static_cast<double>(daysIn) / static_cast<double>(yearLength);
    return result;
}
