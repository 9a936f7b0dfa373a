#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <stdexcept>
#include <string_view>

// Why an operator may not take a decision on an approval request.
enum class ApprovalRefusal {
    roleCannotApprove,  // not an active manager or owner (or not the one signed in)
    belowMinimumRole,   // below the least role the request asks for
    ownVoucher,         // approving one's own voucher while someone else could
};

template <>
struct EnumTraits<ApprovalRefusal> {
    static constexpr std::string_view typeName = "ApprovalRefusal";
    static constexpr auto names = std::to_array<std::string_view>({"roleCannotApprove", "belowMinimumRole", "ownVoucher"});
};

class ApprovalRefusedException : public std::runtime_error {
public:
    explicit ApprovalRefusedException(ApprovalRefusal refusal);
    ApprovalRefusal refusal() const { return refusal_; }

private:
    ApprovalRefusal refusal_;
};
