/*
 * Lists what ZatcaCsrInput::problems can report, with a text name for each through EnumTraits.
 */
#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// A problem found in the onboarding details before a certificate is requested.
enum class ZatcaCsrProblem {
    commonName, vatNumber, egsSerial, invoiceTypeShape, invoiceTypeNone, country, taxpayerName,
    organizationUnit, location, industry, vatGroupUnit
};

template <>
struct EnumTraits<ZatcaCsrProblem> {
    static constexpr std::string_view typeName = "ZatcaCsrProblem";
    // The names stand in the order of the enumerators, one for each; a new enumerator needs its
    // name at the same position.
    static constexpr auto names = std::to_array<std::string_view>({
        "commonName", "vatNumber", "egsSerial", "invoiceTypeShape", "invoiceTypeNone", "country", "taxpayerName",
        "organizationUnit", "location", "industry", "vatGroupUnit"});
};
