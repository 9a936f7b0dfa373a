#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// The kinds of e-invoice document (codes 388, 381 and 383).
enum class ZatcaDocumentType { invoice, creditNote, debitNote };

template <>
struct EnumTraits<ZatcaDocumentType> {
    static constexpr std::string_view typeName = "ZatcaDocumentType";
    static constexpr auto names = std::to_array<std::string_view>({"invoice", "creditNote", "debitNote"});
};

// One sample document of the onboarding compliance check.
struct ZatcaComplianceDocument {
    bool isSimplified = false;
    ZatcaDocumentType type = ZatcaDocumentType::invoice;

    bool operator==(const ZatcaComplianceDocument&) const = default;
};
