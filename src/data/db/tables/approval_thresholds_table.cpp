/*
 * Defines the approval_thresholds table and builds a companion from a voucher type and an amount.
 */
#include "data/db/tables/approval_thresholds_table.h"

KELVARO_DEFINE_TABLE(ApprovalThresholdsTable, ApprovalThreshold, ApprovalThresholdsCompanion, "approval_thresholds",
                     KELVARO_APPROVAL_THRESHOLDS_COLUMNS)

ApprovalThresholdsCompanion ApprovalThresholdsCompanion::insert(VoucherType voucherType, BigInt thresholdAmountMinor) {
    // With the other entries left absent, the threshold starts active, asks for one tier and names
    // no minimum role.
    ApprovalThresholdsCompanion h;
    h.voucherType = voucherType;
    h.thresholdAmountMinor = std::move(thresholdAmountMinor);
    return h;
}
