#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// The tax authority's gateway environments a company can be onboarded with.
enum class ZatcaApiEnvironment { developerPortal, simulation, production };

template <>
struct EnumTraits<ZatcaApiEnvironment> {
    static constexpr std::string_view typeName = "ZatcaApiEnvironment";
    static constexpr auto names = std::to_array<std::string_view>({"developerPortal", "simulation", "production"});
};
