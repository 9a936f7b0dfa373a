#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/db/tables/voucher_entries_table.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// Why a voucher is left off the VAT return for review.
enum class VatReviewReason {
    notRecorded, treatmentNotValidForSales, treatmentNotValidForPurchases, linesWithoutTreatment, vatDoesNotMatchRate
};

template <>
struct EnumTraits<VatReviewReason> {
    static constexpr std::string_view typeName = "VatReviewReason";
    static constexpr auto names = std::to_array<std::string_view>({
        "notRecorded", "treatmentNotValidForSales", "treatmentNotValidForPurchases", "linesWithoutTreatment",
        "vatDoesNotMatchRate"});
};

class VatReturnRepository {
public:
    // Whether one voucher's taxable lines and VAT lines agree: untreated lines on the taxable
    // side, or posted VAT off its rate by more than one minor unit per line, are a problem.
    static std::optional<VatReviewReason> detailProblem(const std::vector<VoucherEntry>& entries);
};
