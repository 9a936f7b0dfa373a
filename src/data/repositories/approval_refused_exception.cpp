/*
 * Pairs an approval refusal with its fixed English text, so callers can branch on the reason while
 * what() stays readable.
 */
#include "data/repositories/approval_refused_exception.h"

namespace {

const char* textOf(ApprovalRefusal refusal) {
    switch (refusal) {
    case ApprovalRefusal::roleCannotApprove:
        return "Only a manager or an owner can approve a voucher";
    case ApprovalRefusal::belowMinimumRole:
        return "This request needs a higher role to approve";
    case ApprovalRefusal::ownVoucher:
        return "A voucher cannot be approved by the operator who submitted it";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

}  // namespace

ApprovalRefusedException::ApprovalRefusedException(ApprovalRefusal refusal) : std::runtime_error(textOf(refusal)), refusal_(refusal) {}
