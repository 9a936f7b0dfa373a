/*
 * Checks the end-of-service award against amounts worked out by hand. An employee built in memory
 * goes into the calculation together with a reference date, and the tests compare the wage, the
 * award, the part kept on resignation and the years of service that come back. No database or
 * clock takes part, so each case stands by itself.
 */
#include "data/hr/eosb_calculation_engine.h"

#include <gtest/gtest.h>

namespace {

// Joining at 9:00 matters: from then to midnight on 28 February 2021 is less than 364 full days,
// yet the table below expects 364, so only the dates may be counted. The three pay parts add up to
// the wage of 1,250,000.
Employee employeeJoined(const QDate& joined, bool housingInKind = false) {
    Employee e;
    e.id = 1;
    e.name = QStringLiteral("Sara");
    e.joinDate = QDateTime(joined, QTime(9, 0));
    e.baseSalaryMinor = 1000000;
    e.housingAllowanceMinor = 200000;
    e.otherAllowancesMinor = 50000;
    e.housingInKind = housingInKind;
    return e;
}

TEST(EosbCalculationEngine, AwardsHalfAMonthAYearForFiveYearsAndAFullMonthAfter) {
    // The monthly wage is 1,250,000 throughout.
    struct Case {
        const char* name;
        QDate joined;
        QDateTime asOf;
        std::int64_t award, resignation;
        double years;
    };
    const Case cases[] = {
        {"on the join day", QDate(2020, 3, 1), QDateTime(QDate(2020, 3, 1), QTime(23, 0)), 0, 0, 0},
        {"before the join day", QDate(2020, 3, 1), QDateTime(QDate(2019, 12, 1), QTime(9, 0)), 0, 0, 0},
        // 1,250,000 x 364 / 730 = 623,287.67
        {"a day short of a year", QDate(2020, 3, 1), QDateTime(QDate(2021, 2, 28), QTime(0, 0)), 623288, 0, 364.0 / 365.0},
        {"the time of day plays no part", QDate(2020, 3, 1), QDateTime(QDate(2021, 2, 28), QTime(23, 59, 59)), 623288, 0, 364.0 / 365.0},
        {"three years", QDate(2022, 6, 15), QDateTime(QDate(2025, 6, 15), QTime(8, 0)), 1875000, 625000, 3},
        // 2.5 months; two thirds of it on resignation: 2,083,333.33
        {"exactly five years", QDate(2020, 3, 1), QDateTime(QDate(2025, 3, 1), QTime(8, 0)), 3125000, 2083333, 5},
        {"exactly ten years", QDate(2015, 6, 15), QDateTime(QDate(2025, 6, 15), QTime(8, 0)), 9375000, 9375000, 10},
        // Joined on 29 February: the anniversary of a common year is 1 March.
        {"29 February, first anniversary", QDate(2024, 2, 29), QDateTime(QDate(2025, 3, 1), QTime(8, 0)), 625000, 0, 1},
        // 365 days of a 366-day service year (29 Feb 2024 to 1 Mar 2025): 1,250,000 x 365 / 732 = 623,292.35
        {"29 February, the day before", QDate(2024, 2, 29), QDateTime(QDate(2025, 2, 28), QTime(8, 0)), 623292, 0, 365.0 / 366.0},
    };
    for (const Case& c : cases) {
        const EosbResult r = EosbCalculationEngine::calculate(employeeJoined(c.joined), c.asOf);
        EXPECT_EQ(r.monthlyWageMinor, 1250000) << c.name;
        EXPECT_EQ(r.awardMinor, c.award) << c.name;
        EXPECT_EQ(r.resignationAwardMinor, c.resignation) << c.name;
        // Years can be fractions such as 364/365, so they are compared within a few units of
        // floating-point precision, while the money has to match exactly.
        EXPECT_DOUBLE_EQ(r.yearsOfService, c.years) << c.name;
    }
}

// The share kept steps up at two, five and ten completed years. At 2 years a third of 1,250,000 is
// 416,666.67 and rounds to 416,667; at 9 years two thirds of 8,125,000 is 5,416,666.67 and rounds
// to 5,416,667.
TEST(EosbCalculationEngine, ResignationPaysNothingAThirdTwoThirdsOrAllByCompletedYears) {
    struct Case {
        int years;
        std::int64_t award, resignation;
    };
    // Anniversaries from 1 January 2010; award in months: years / 2, then 2.5 + (years - 5).
    const Case cases[] = {{1, 625000, 0}, {2, 1250000, 416667}, {4, 2500000, 833333}, {5, 3125000, 2083333},
                          {9, 8125000, 5416667}, {10, 9375000, 9375000}, {12, 11875000, 11875000}};
    for (const Case& c : cases) {
        const EosbResult r = EosbCalculationEngine::calculate(employeeJoined(QDate(2010, 1, 1)), QDateTime(QDate(2010 + c.years, 1, 1), QTime(0, 0)));
        EXPECT_EQ(r.awardMinor, c.award) << c.years;
        EXPECT_EQ(r.resignationAwardMinor, c.resignation) << c.years;
    }
}

// The employee still carries a housing allowance of 200,000, so the flag alone has to keep it out:
// 1,000,000 + 50,000 = 1,050,000, and three years earn 1.5 months of that.
TEST(EosbCalculationEngine, HousingGivenInKindStaysOutOfTheWage) {
    const EosbResult r = EosbCalculationEngine::calculate(employeeJoined(QDate(2022, 6, 15), true), QDateTime(QDate(2025, 6, 15), QTime(8, 0)));
    EXPECT_EQ(r.monthlyWageMinor, 1050000);
    EXPECT_EQ(r.awardMinor, 1575000);
}

}  // namespace
