/*
 * Checks the social insurance figures in the three steps that build on each other. The first test
 * fixes the wage that contributions are taken from, the second the annuities rate for a category
 * and month, and the third the full set of contributions that wage and rate lead to. Amounts are
 * whole minor units and rates are basis points, so 900 means 9 %. The tables place their cases on
 * both sides of each limit, date step and rounding point.
 */
#include "data/hr/gosi_engine.h"

#include <gtest/gtest.h>

namespace {

QDateTime on(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0)); }

// The floor is 40,000 and the cap 4,500,000. The floor is applied after housing has been added and
// only to a wage above zero, so zero and negative wages both give 0.
TEST(GosiEngine, ContributoryWageKeepsFloorAndCapAndCountsHousingInKindAsASixthOfBasic) {
    struct Case {
        std::int64_t basic, housing;
        bool inKind;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0, 0, false, 0},                  // no wage at all is not raised to the floor
        {1, 0, false, 40000},              // any positive wage is
        {39999, 0, false, 40000},
        {40000, 0, false, 40000},
        {4000000, 500000, false, 4500000},  // exactly the cap
        {4000000, 500001, false, 4500000},  // one above it
        {1000001, 999999, true, 1166668},   // 1,000,001 / 6 = 166,666.83 -> 166,667; the allowance is ignored
        {1000003, 0, true, 1166670},        // 166,667.17 -> 166,667
        {1000, 0, true, 40000},             // 1,000 + 167 is still below the floor
        {-500, 0, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GosiEngine::contributoryWageMinor(c.basic, c.housing, c.inKind), c.expected) << c.basic << " " << c.housing;
    }
}

// The rate starts at 900 and gains 50 on 1 July of 2025, 2026, 2027 and 2028, then stays at 1100.
// Pairs such as 30 June and 1 July pin the day of the step. Non-Saudis get 900 here, but the
// contributions below charge them no annuities.
TEST(GosiEngine, AnnuitiesRateStepsUpEachJulyOnlyForThoseInsuredFrom2024) {
    struct Case {
        std::optional<GosiCategory> category;
        QDate month;
        std::int64_t expected;
    };
    const Case cases[] = {
        {GosiCategory::saudiFrom2024, QDate(2025, 6, 30), 900},   {GosiCategory::saudiFrom2024, QDate(2025, 7, 1), 950},
        {GosiCategory::saudiFrom2024, QDate(2026, 6, 30), 950},   {GosiCategory::saudiFrom2024, QDate(2026, 7, 31), 1000},
        {GosiCategory::saudiFrom2024, QDate(2027, 7, 1), 1050},   {GosiCategory::saudiFrom2024, QDate(2028, 6, 30), 1050},
        {GosiCategory::saudiFrom2024, QDate(2028, 7, 1), 1100},   {GosiCategory::saudiFrom2024, QDate(2040, 1, 31), 1100},
        {GosiCategory::saudiBefore2024, QDate(2028, 7, 31), 900}, {GosiCategory::nonSaudi, QDate(2028, 7, 31), 900},
        {GosiCategory::customRates, QDate(2028, 7, 31), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GosiEngine::annuitiesBasisPointsFor(c.category, c.month), c.expected) << c.month.toString(Qt::ISODate).toStdString();
    }
}

// The expected values list the wage, two annuities amounts, two amounts at 0.75 %, the hazards
// amount at 2 %, then the custom employee and employer amounts. For 1,250,000 at 9 % that is
// 112,500 twice, 9,375 twice and 25,000. Custom rates of 1000 and 1250 take 10 % and 12.5 % of
// 1,000,000.
TEST(GosiEngine, ContributionsOfEachCategoryFollowTheirRates) {
    struct Case {
        const char* name;
        std::optional<GosiCategory> category;
        std::int64_t basic, housing;
        std::optional<std::int64_t> customEmployee, customEmployer;
        QDateTime month;
        GosiContribution expected;
    };
    const Case cases[] = {
        {"unregistered", std::nullopt, 1000000, 250000, 500, 500, on(2025, 1, 31), GosiContribution::none},
        {"saudi before 2024", GosiCategory::saudiBefore2024, 1000000, 250000, {}, {}, on(2025, 1, 31),
         {1250000, 112500, 112500, 9375, 9375, 25000, 0, 0}},
        {"saudi from 2024 in June 2025", GosiCategory::saudiFrom2024, 1000000, 250000, {}, {}, on(2025, 6, 30),
         {1250000, 112500, 112500, 9375, 9375, 25000, 0, 0}},
        {"saudi from 2024 in July 2025", GosiCategory::saudiFrom2024, 1000000, 250000, {}, {}, on(2025, 7, 31),
         {1250000, 118750, 118750, 9375, 9375, 25000, 0, 0}},
        {"saudi on the floor", GosiCategory::saudiBefore2024, 1, 0, {}, {}, on(2025, 1, 31), {40000, 3600, 3600, 300, 300, 800, 0, 0}},
        {"saudi with no wage", GosiCategory::saudiBefore2024, 0, 0, {}, {}, on(2025, 1, 31), GosiContribution::zero()},
        {"non-Saudi pays hazards only", GosiCategory::nonSaudi, 1000000, 0, {}, {}, on(2025, 1, 31), {1000000, 0, 0, 0, 0, 20000, 0, 0}},
        // 40,025 x 2 % = 800.5 rounds up; 40,024 x 2 % = 800.48 down.
        {"half rounds up", GosiCategory::nonSaudi, 40025, 0, {}, {}, on(2025, 1, 31), {40025, 0, 0, 0, 0, 801, 0, 0}},
        {"below half rounds down", GosiCategory::nonSaudi, 40024, 0, {}, {}, on(2025, 1, 31), {40024, 0, 0, 0, 0, 800, 0, 0}},
        {"custom rates", GosiCategory::customRates, 1000000, 0, 1000, 1250, on(2025, 1, 31), {1000000, 0, 0, 0, 0, 0, 100000, 125000}},
        {"custom rates left empty", GosiCategory::customRates, 1000000, 0, {}, {}, on(2025, 1, 31), {1000000, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Whole results are compared, so an amount landing in the wrong field fails too. Custom
        // rates given to an unregistered employee must have no effect.
        EXPECT_EQ(GosiEngine::calculate(c.basic, c.category, c.customEmployee, c.customEmployer, c.housing, false, c.month), c.expected)
            << c.name;
    }
}

}  // namespace
