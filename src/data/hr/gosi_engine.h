#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <optional>

// One employee's social-insurance contributions for one calendar month, in minor units. The
// employee's monthly total is the two employee shares plus the custom employee amount; the
// employer's is the two employer shares, hazards and the custom employer amount.
struct GosiContribution {
    BigInt contributoryWageMinor{};
    BigInt annuitiesEmployeeMinor{};
    BigInt annuitiesEmployerMinor{};
    BigInt sanedEmployeeMinor{};
    BigInt sanedEmployerMinor{};
    BigInt hazardsEmployerMinor{};
    BigInt customEmployeeMinor{};
    BigInt customEmployerMinor{};

    static GosiContribution zero() { return {}; }
    // The contribution of an employee who is not registered.
    static const GosiContribution none;

    bool operator==(const GosiContribution&) const = default;
};

// The monthly contributions of one employee: a pure calculation, no database, no state.
class GosiEngine {
public:
    static constexpr std::int64_t wageFloorMinor = 40000;
    static constexpr std::int64_t wageCapMinor = 4500000;

    // `month` is any moment of the calendar month computed (the run passes its last day).
    static GosiContribution calculate(const BigInt& baseSalaryMinor, std::optional<GosiCategory> category,
                                      std::optional<std::int64_t> customEmployeeBasisPoints,
                                      std::optional<std::int64_t> customEmployerBasisPoints, const BigInt& housingAllowanceMinor,
                                      bool housingInKind, const QDateTime& month);

    // Basic plus housing (a sixth of basic when housing is given in kind), kept within floor and
    // cap; zero for no wage at all.
    static BigInt contributoryWageMinor(const BigInt& baseSalaryMinor, const BigInt& housingAllowanceMinor, bool housingInKind);

    // The annuities rate each side pays: it rises every July for those first insured from July 2024.
    static std::int64_t annuitiesBasisPointsFor(std::optional<GosiCategory> category, const QDate& month);

    // (2n + d) / 2d truncated: halves round up. The HR engines' one rounding.
    static BigInt divideHalfUp(const BigInt& numerator, const BigInt& divisor);
};
