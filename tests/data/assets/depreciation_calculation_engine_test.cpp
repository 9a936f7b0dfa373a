/*
 * Checks how much of an asset's cost has been written off at a given moment, and that the book
 * value is the cost less that sum. Small builders make assets that differ in the figures a case is
 * about, and one loop runs a table of them through the calculation. A second test takes the date
 * helpers alone, since yearly figures depend on where an anniversary falls and how part days are
 * dropped. Amounts are whole minor units, so 100000 stands for 1,000.00.
 */
#include "data/assets/depreciation_calculation_engine.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int hour = 0) { return QDateTime(QDate(y, m, d), QTime(hour, 0)); }

// The id and name are fixed because no expectation here reads them. Life and rate are both
// optional, so a case can leave out the one its method needs and expect 0.
FixedAsset asset(DepreciationMethod method, std::int64_t cost, std::int64_t salvage, const QDateTime& acquired,
                 std::optional<std::int64_t> life, std::optional<double> rate, std::optional<QDateTime> disposed = {}) {
    FixedAsset row;
    row.id = 1;
    row.name = QStringLiteral("Van");
    row.acquisitionDate = acquired;
    row.acquisitionCostMinor = cost;
    row.salvageValueMinor = salvage;
    row.depreciationMethod = method;
    row.usefulLifeYears = life;
    row.depreciationRatePercent = rate;
    row.disposalDate = disposed;
    return row;
}

// Passes no rate. The default acquisition is the same instant as jan1 in the table, so offsets
// from jan1 count days of use.
FixedAsset straight(std::int64_t cost, std::int64_t salvage, std::optional<std::int64_t> life, const QDateTime& acquired = at(2025, 1, 1),
                    std::optional<QDateTime> disposed = {}) {
    return asset(DepreciationMethod::straightLine, cost, salvage, acquired, life, std::nullopt, disposed);
}

// Passes no life. With the default acquisition the first year has 366 days, and a case that
// expects the plain 20000 at its end shows that a full year takes the full rate whatever its
// length.
FixedAsset written(std::int64_t cost, std::int64_t salvage, std::optional<double> rate, const QDateTime& acquired = at(2024, 1, 1),
                   std::optional<QDateTime> disposed = {}) {
    return asset(DepreciationMethod::writtenDownValue, cost, salvage, acquired, std::nullopt, rate, disposed);
}

TEST(DepreciationCalculationEngine, ComputesAccumulatedDepreciationAndBookValue) {
    struct Case {
        const char* name;
        FixedAsset asset;
        QDateTime asOf;
        std::int64_t accumulated;
    };
    const QDateTime jan1 = at(2025, 1, 1);
    // Straight line counts days against 365 per year of life: 90000 x 365/730 = 45000.
    // Written-down value takes the rate of what is left when each year starts: 20000 of 100000,
    // then 16000 of 80000, together 36000. Both stop at cost less salvage: at 50 % with a salvage
    // of 90000, the first year would take 50000 but gets 10000.
    const Case cases[] = {
        // Straight line, 1,000.00 less 100.00 salvage over 2 years of 365 days.
        {"sl before acquisition", straight(100000, 10000, 2), at(2024, 12, 31), 0},
        {"sl on the acquisition instant", straight(100000, 10000, 2), jan1, 0},
        {"sl a day and 23 hours: one whole day", straight(100000, 10000, 2), jan1.addSecs(47 * 3600), 123},  // 90000/730 = 123.29
        {"sl 365 days", straight(100000, 10000, 2), jan1.addDays(365), 45000},
        {"sl 730 days, past a leap day", straight(100000, 10000, 2, at(2023, 6, 1)), at(2023, 6, 1).addDays(730), 90000},
        {"sl long after its life", straight(100000, 10000, 2), jan1.addDays(2000), 90000},
        {"sl half a minor unit rounds away from zero", straight(3, 0, 2), jan1.addDays(365), 2},
        {"sl salvage equal to cost", straight(100000, 100000, 2), jan1.addDays(400), 0},
        {"sl salvage above cost", straight(100000, 150000, 2), jan1.addDays(400), 0},
        {"sl without a life", straight(100000, 0, std::nullopt), jan1.addDays(400), 0},
        {"sl with a life of 0", straight(100000, 0, 0), jan1.addDays(400), 0},
        {"sl stops at disposal", straight(100000, 10000, 2, jan1, jan1.addDays(365)), jan1.addDays(700), 45000},
        {"sl disposed on acquisition", straight(100000, 10000, 2, jan1, jan1), jan1.addDays(700), 0},
        // Acquired on 29 February: 365 whole days to 28 February 2025 are a whole year of 365 days.
        {"sl leap-day acquisition, a year of days", straight(36500, 0, 1, at(2024, 2, 29)), at(2025, 2, 28), 36500},
        {"sl leap-day acquisition, 364 days", straight(36500, 0, 1, at(2024, 2, 29)), at(2025, 2, 27), 36400},

        // Written-down value, 1,000.00 at 20 % a year from 1 January 2024.
        {"wdv on the acquisition instant", written(100000, 0, 20), at(2024, 1, 1), 0},
        {"wdv first anniversary", written(100000, 0, 20), at(2025, 1, 1), 20000},
        // Second year 2024 (366 days) from a 2023 acquisition: 183 days take 800.00 x 183/366 = 80.00.
        {"wdv half-way through the second year", written(100000, 0, 20, at(2023, 1, 1)), at(2024, 7, 2), 28000},
        {"wdv second anniversary: 20 % of 800.00", written(100000, 0, 20), at(2026, 1, 1), 36000},
        {"wdv rate 100 reaches the salvage", written(100000, 0, 100), at(2025, 1, 1), 100000},
        {"wdv rate 150 stops at the salvage", written(100000, 5000, 150), at(2027, 6, 1), 95000},
        {"wdv floor holds after the first year", written(100000, 90000, 50), at(2025, 6, 1), 10000},
        {"wdv without a rate", written(100000, 0, std::nullopt), at(2026, 1, 1), 0},
        {"wdv salvage above cost", written(100000, 150000, 20), at(2026, 1, 1), 0},
        {"wdv stops at disposal", written(100000, 0, 20, at(2024, 1, 1), at(2025, 1, 1)), at(2030, 1, 1), 20000},
        // 29 February's anniversary is 1 March; the first year runs 366 days.
        {"wdv leap-day acquisition, first anniversary on 1 March", written(100000, 0, 10, at(2024, 2, 29)), at(2025, 3, 1), 10000},
        {"wdv leap-day acquisition, day before 1 March", written(100000, 0, 10, at(2024, 2, 29)), at(2025, 2, 28), 9973},  // 10000 x 365/366
        {"wdv leap-day acquisition, second anniversary", written(100000, 0, 10, at(2024, 2, 29)), at(2026, 3, 1), 19000},
    };
    for (const Case& c : cases) {
        const DepreciationResult result = DepreciationCalculationEngine::calculate(c.asset, c.asOf);
        EXPECT_EQ(result.accumulatedDepreciationMinor, c.accumulated) << c.name;
        // With a salvage of 150000 on a cost of 100000 nothing is written off, so the book value
        // must stay at 100000 and not rise to the salvage.
        EXPECT_EQ(result.bookValueMinor, c.asset.acquisitionCostMinor - c.accumulated) << c.name;
    }
}

TEST(DepreciationCalculationEngine, AnniversariesRollTwentyNinthFebruaryForward) {
    // The hour 15 is gone from the result, as an anniversary falls at midnight. 2025 has no 29
    // February, so the date rolls on to 1 March.
    EXPECT_EQ(DepreciationCalculationEngine::nextAnniversary(at(2024, 2, 29, 15)), at(2025, 3, 1));
    EXPECT_EQ(DepreciationCalculationEngine::nextAnniversary(at(2025, 3, 1)), at(2026, 3, 1));
    // 28 February keeps its day even when the next year has a 29th.
    EXPECT_EQ(DepreciationCalculationEngine::nextAnniversary(at(2023, 2, 28, 9)), at(2024, 2, 28));
    // Noon to 11:00 two days later is 47 hours, one short of a second whole day.
    EXPECT_EQ(DepreciationCalculationEngine::wholeDays(at(2025, 1, 1, 12), at(2025, 1, 3, 11)), 1);
}

}  // namespace
