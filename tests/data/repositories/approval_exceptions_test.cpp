/*
 * Pins the exact wording that the approval and reversal exceptions return from what(), so a
 * changed text or a swapped argument fails here.
 */
#include "data/repositories/approval_refused_exception.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/threshold_unreachable_exception.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ApprovalExceptionsTest, DeveloperTexts) {
    // The request id comes first and the tier count second, so (12, 3) reads as 3 approvals for
    // request #12.
    EXPECT_STREQ(ApprovalRequiredException(12, 3).what(),
                 "This voucher exceeds the approval threshold and requires 3 approval(s) before it can be posted (request #12)");
    // Here the people who can approve come first: (1, 2) means 1 can approve while 2 are needed.
    EXPECT_STREQ(ThresholdUnreachableException(1, 2).what(), "This threshold needs 2 approvals, and only 1 manager(s) or owner(s) can approve");
    const std::pair<ApprovalRefusal, const char*> refusals[] = {
        {ApprovalRefusal::roleCannotApprove, "Only a manager or an owner can approve a voucher"},
        {ApprovalRefusal::belowMinimumRole, "This request needs a higher role to approve"},
        {ApprovalRefusal::ownVoucher, "A voucher cannot be approved by the operator who submitted it"},
    };
    for (const auto& [refusal, text] : refusals) EXPECT_STREQ(ApprovalRefusedException(refusal).what(), text);
    EXPECT_STREQ(VoucherReversalRefusedException(ReversalRefusal::submittedToZatca).what(),
                 "This voucher cannot be reversed: submittedToZatca");
    // The what() text above carries the bare enumerator name, while enumTextForm puts the type
    // name and a dot before it.
    EXPECT_EQ(enumTextForm(ReversalRefusal::noLedgerEntries), "ReversalRefusal.noLedgerEntries");
}

}  // namespace
