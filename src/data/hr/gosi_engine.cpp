/*
 * Works out one month's social-insurance contributions from a salary. `calculate` first settles
 * the contributory wage, held between floor and cap, then applies rates in basis points to it
 * through `atRate`, so each amount is rounded by the same `divideHalfUp`. The category picks the
 * path: none gives zeros, custom rates stand alone, and the others build on fixed shares.
 */
#include "data/hr/gosi_engine.h"

#include <array>
#include <utility>

const GosiContribution GosiContribution::none{};

namespace {

constexpr std::int64_t kBasicAnnuitiesBasisPoints = 900;
constexpr std::int64_t kSanedBasisPoints = 75;
constexpr std::int64_t kHazardsBasisPoints = 200;

// 10000 basis points make the whole wage: 40200 at 75 gives 301.5, rounded to 302.
BigInt atRate(const BigInt& wage, std::int64_t basisPoints) { return GosiEngine::divideHalfUp(wage * basisPoints, 10000); }

}  // namespace

BigInt GosiEngine::divideHalfUp(const BigInt& numerator, const BigInt& divisor) {
    return (2 * numerator + divisor) / (2 * divisor);
}

BigInt GosiEngine::contributoryWageMinor(const BigInt& baseSalaryMinor, const BigInt& housingAllowanceMinor, bool housingInKind) {
    const BigInt housing = housingInKind ? divideHalfUp(baseSalaryMinor, 6) : housingAllowanceMinor;
    const BigInt wage = baseSalaryMinor + housing;
    // Tested before the floor, or an employee with no wage would be lifted to 40000.
    if (wage <= 0) return 0;
    if (wage > wageCapMinor) return wageCapMinor;
    if (wage < wageFloorMinor) return wageFloorMinor;
    return wage;
}

std::int64_t GosiEngine::annuitiesBasisPointsFor(std::optional<GosiCategory> category, const QDate& month) {
    if (category == GosiCategory::customRates) return 0;
    // An empty category also compares unequal here and takes the basic rate.
    if (category != GosiCategory::saudiFrom2024) return kBasicAnnuitiesBasisPoints;
    static const std::array<std::pair<QDate, std::int64_t>, 4> steps = {{
        {QDate(2028, 7, 1), 1100},
        {QDate(2027, 7, 1), 1050},
        {QDate(2026, 7, 1), 1000},
        {QDate(2025, 7, 1), 950},
    }};
    // Newest step first, so the first match wins: 31 December 2026 passes over 2028 and 2027 and
    // gives 1000. In ascending order every later month would stop at 950.
    for (const auto& [from, basisPoints] : steps) {
        if (month >= from) return basisPoints;
    }
    return kBasicAnnuitiesBasisPoints;
}

GosiContribution GosiEngine::calculate(const BigInt& baseSalaryMinor, std::optional<GosiCategory> category,
                                       std::optional<std::int64_t> customEmployeeBasisPoints,
                                       std::optional<std::int64_t> customEmployerBasisPoints, const BigInt& housingAllowanceMinor,
                                       bool housingInKind, const QDateTime& month) {
    if (!category) return GosiContribution::none;
    GosiContribution c;
    c.contributoryWageMinor = contributoryWageMinor(baseSalaryMinor, housingAllowanceMinor, housingInKind);
    const BigInt& wage = c.contributoryWageMinor;
    // Custom rates replace all the other shares; a missing one counts as 0.
    if (*category == GosiCategory::customRates) {
        c.customEmployeeMinor = atRate(wage, customEmployeeBasisPoints.value_or(0));
        c.customEmployerMinor = atRate(wage, customEmployerBasisPoints.value_or(0));
        return c;
    }
    if (*category == GosiCategory::saudiBefore2024 || *category == GosiCategory::saudiFrom2024) {
        c.annuitiesEmployeeMinor = atRate(wage, annuitiesBasisPointsFor(category, month.date()));
        c.annuitiesEmployerMinor = c.annuitiesEmployeeMinor;
        c.sanedEmployeeMinor = atRate(wage, kSanedBasisPoints);
        c.sanedEmployerMinor = c.sanedEmployeeMinor;
    }
    // Paid by the employer alone, for every category except custom rates.
    c.hazardsEmployerMinor = atRate(wage, kHazardsBasisPoints);
    return c;
}
