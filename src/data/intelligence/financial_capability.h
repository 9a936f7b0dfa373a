/*
 * Lists the analysis permissions a role can be checked for, with their text names.
 */
#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// The families of analysis that operator roles are granted.
enum class FinancialCapability { positions, profitability, counterpartyRisk, audit, forecasting };

template <>
struct EnumTraits<FinancialCapability> {
    static constexpr std::string_view typeName = "FinancialCapability";
    // Same order as the enumerators, so add both at the same position.
    static constexpr auto names =
        std::to_array<std::string_view>({"positions", "profitability", "counterpartyRisk", "audit", "forecasting"});
};
