/*
 * Pins the arithmetic of a cash forecast and of the what-if adjustments applied to it, entirely in
 * memory. Helpers place signed movements at offsets from one fixed moment and wrap them in a
 * forecast, keeping the order they were given. The forecast tests then read balances, flows and
 * the first shortfall at the edges of a 90-day horizon, while the simulator tests feed such a
 * forecast in as a baseline and compare the reshaped copy with it.
 */
#include "data/intelligence/cash_forecast.h"
#include "data/intelligence/scenario_simulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

const QDateTime asOf(QDate(2025, 4, 11), QTime(15, 0));

ForecastLine line(std::int64_t seconds, std::int64_t amount, bool estimated = false) {
    return {asOf.addSecs(seconds), amount, QStringLiteral("line %1").arg(amount), SourceReference{SourceKind::bill, 1, QStringLiteral("B-1"), amount},
            estimated};
}

ForecastLine onDay(std::int64_t day, std::int64_t amount) { return line(day * 86400, amount); }

// Lines are passed on unsorted, so a case that lists them out of date order also tests that the
// walk sorts them itself.
CashForecast forecastOf(std::int64_t opening, QList<ForecastLine> lines) {
    return {ForecastScenario::expected, asOf, opening, std::move(lines),
            DataConfidence::from({{QStringLiteral("posted_only"), std::nullopt, true, 1}}), {}};
}

TEST(CashForecastTest, ALineExactlyAtTheHorizonCountsAndOneASecondLaterDoesNot) {
    const std::int64_t horizon = 90 * 86400;
    const CashForecast forecast = forecastOf(1'000, {line(horizon, 300), line(horizon, -100), line(horizon + 1, 5'000), line(horizon + 1, -7'000)});
    // 1,000 + 300 - 100 = 1,200; the two lines a second later would take another 2,000 off and
    // push the balance under zero, which the shortfall checks below would notice.
    EXPECT_EQ(forecast.closingAt(90), 1'200);
    EXPECT_EQ(forecast.closingAt(89), 1'000);
    EXPECT_EQ(forecast.inflowsWithin(), 300);
    EXPECT_EQ(forecast.outflowsWithin(), -100);
    EXPECT_FALSE(forecast.shortfall(0));
    EXPECT_FALSE(forecast.shortfall(1'000));
    // The walk goes 1,300 and then 1,200, so the receipt is taken before the payment of the same
    // moment; the other way round it would stop at 900.
    const auto atTheHorizon = forecast.shortfall(1'201);
    ASSERT_TRUE(atTheHorizon);
    EXPECT_EQ(atTheHorizon->date, asOf.addSecs(horizon));
    EXPECT_EQ(atTheHorizon->projectedBalanceMinor, 1'200);
}

TEST(CashForecastTest, TheShortfallIsTheFirstMovementBelowTheFloor) {
    struct Case {
        const char* name;
        std::int64_t opening;
        QList<ForecastLine> lines;
        std::optional<std::int64_t> day;
        std::int64_t balance;
        std::vector<std::int64_t> largest;
    };
    // The balance is tested only after a movement, so a receipt can mark the shortfall: -100 + 40
    // = -60 is still under 0. The largest movements cover the walk up to that point, which leaves
    // out the 1,000 of day 12.
    const std::vector<Case> cases{
        {"no lines, even below the floor", -50, {}, std::nullopt, 0, {}},
        {"an opening below the floor is not itself a shortfall", -100, {onDay(3, 40)}, 3, -60, {40}},
        {"the walk goes 200, 250, -50", 500, {onDay(12, 1'000), onDay(10, -300), onDay(5, -300), onDay(7, 50)}, 10, -50, {-300, -300, 50}},
        {"a zero line counts as money out", 0, {onDay(2, 0), onDay(4, -1)}, 4, -1, {-1, 0}},
    };
    for (const Case& c : cases) {
        const auto found = forecastOf(c.opening, c.lines).shortfall(0);
        ASSERT_EQ(found.has_value(), c.day.has_value()) << c.name;
        if (!found) continue;
        EXPECT_EQ(found->date, asOf.addSecs(*c.day * 86400)) << c.name;
        EXPECT_EQ(found->projectedBalanceMinor, c.balance) << c.name;
        EXPECT_EQ(found->thresholdMinor, 0) << c.name;
        std::vector<std::int64_t> largest;
        for (const ForecastLine& l : found->largestMovements) largest.push_back(l.amountMinor.convert_to<std::int64_t>());
        EXPECT_EQ(largest, c.largest) << c.name;
    }
    // At most five movements are named.
    QList<ForecastLine> many;
    for (int d = 1; d <= 8; ++d) many << onDay(d, -d);
    // The balance is -28 after day 7 and -36 after day 8, so a floor of -30 is first broken on day
    // 8.
    const auto found = forecastOf(0, many).shortfall(-30);
    EXPECT_EQ(found->date, asOf.addSecs(8 * 86400));
    EXPECT_EQ(found->largestMovements.size(), 5);
    EXPECT_EQ(found->largestMovements.front().amountMinor, -8);
}

TEST(ScenarioSimulatorTest, ScalingRoundsHalvesAwayFromZero) {
    struct Case {
        std::int64_t amount;
        double factor;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {105, 1.5, 158}, {-105, 1.5, -158}, {105, 0.5, 53}, {-105, 0.5, -53}, {100, 1.2, 120},
        {1, 0.5, 1}, {-1, 0.5, -1}, {1, 0.49, 0}, {-3, 0.5, -2}, {200, 0, 0}, {7, -1.0, -7},
    };
    for (const Case& c : cases) EXPECT_EQ(ScenarioSimulator::scaled(c.amount, c.factor), c.expected) << c.amount << " x " << c.factor;
    EXPECT_THROW(ScenarioSimulator::scaled(5, std::nan("")), std::invalid_argument);
    // Far beyond 64 bits the product stays exact.
    const BigInt huge = BigInt(1) << 100;
    // Half of 2^100 + 1 is 2^99 + 0.5, rounded up to 2^99 + 1; going through a double, with its 53
    // bits, would lose the added 1.
    EXPECT_EQ(ScenarioSimulator::scaled(huge + 1, 0.5), (huge >> 1) + 1);
    EXPECT_EQ(ScenarioSimulator::scaled(-(huge + 1), 0.5), -((huge >> 1) + 1));
}

TEST(ScenarioSimulatorTest, AdjustmentsReshapeTheLinesAndLeaveTheBaselineAlone) {
    const CashForecast baseline = forecastOf(1'000, {onDay(85, 400), onDay(20, -105), onDay(10, 105), onDay(1, 0)});
    const ScenarioResult delayed = ScenarioSimulator::run({PaymentDelayAdjustment{10}}, baseline);
    // The receipt of day 85 moves past the horizon: it stays listed, estimated, but no longer counts.
    EXPECT_EQ(delayed.scenario.lines[0].date, asOf.addSecs(95 * 86400));
    EXPECT_TRUE(delayed.scenario.lines[0].timingEstimated);
    // Only receipts are delayed: the payment of day 20 and the zero line keep their dates, and
    // list positions stay the same, so indexes match the baseline.
    EXPECT_EQ(delayed.scenario.lines[1], baseline.lines[1]);
    EXPECT_EQ(delayed.scenario.lines[3], baseline.lines[3]);
    EXPECT_EQ(delayed.scenario.closingAt(90), baseline.closingAt(90) - 400);
    EXPECT_EQ(delayed.scenario.inflowsWithin(), baseline.inflowsWithin() - 400);
    // The day-10 receipt moves to day 20, within 30 days either way.
    EXPECT_EQ(delayed.differenceAt(), 0);
    EXPECT_EQ(delayed.baseline, baseline);

    const ScenarioResult scaled = ScenarioSimulator::run({InflowScaleAdjustment{1.5}, OutflowScaleAdjustment{1.5}}, baseline);
    std::vector<std::int64_t> amounts;
    for (const ForecastLine& l : scaled.scenario.lines) amounts.push_back(l.amountMinor.convert_to<std::int64_t>());
    EXPECT_EQ(amounts, (std::vector<std::int64_t>{600, -158, 158, 0}));
    // Within the default 30 days 105 - 105 becomes 158 - 158, so the balance stays at 1,000; the
    // receipt of day 85 is outside.
    EXPECT_EQ(scaled.baselineAt(), 1'000);
    EXPECT_EQ(scaled.scenarioAt(), 1'000);
    EXPECT_EQ(scaled.differenceAt(), 0);
    EXPECT_EQ(scaled.scenario.asOf, baseline.asOf);
    EXPECT_EQ(scaled.scenario.openingCashMinor, baseline.openingCashMinor);
}

}  // namespace
