#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/employees_table.h"

#include <QDateTime>

#include <optional>

// What leaving on one day would be worth to an employee.
struct EosbResult {
    // Whole years plus the share of the current service year; 0 up to the join day.
    double yearsOfService = 0;
    BigInt monthlyWageMinor{};
    // On termination by the employer.
    BigInt awardMinor{};
    BigInt resignationAwardMinor{};

    bool operator==(const EosbResult&) const = default;
};

// The end-of-service award under the Saudi labour rule: half a month's wage for each of the first
// five years and a full month for each later year, days counted within the current service year;
// on resignation nothing, a third, two thirds or all of it by completed years.
class EosbCalculationEngine {
public:
    // As of the calendar day of `asOf` (now when absent); the time of day plays no part.
    static EosbResult calculate(const Employee& employee, std::optional<QDateTime> asOf = std::nullopt);

    // Basic, housing (none when given in kind) and other allowances.
    static BigInt monthlyWageMinor(const Employee& employee);

    // The truncated quotient, one more when twice the remainder reaches the divisor.
    static BigInt divideHalfUp(const BigInt& numerator, const BigInt& divisor);

    // The day in `year` with the month and day of `day`; a 29 February of a common year is 1 March.
    static QDate anniversaryIn(int year, const QDate& day);
};
