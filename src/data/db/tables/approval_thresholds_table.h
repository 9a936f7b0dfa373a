/*
 * Declares the approval_thresholds table, which sets per voucher type an amount, a number of tiers
 * and an optional minimum role for approval.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* voucherType is unique, so a type has at most one row even when that row is inactive. To change a
   threshold or bring it back, update the row, as a second insert for the same type fails. */
#define KELVARO_APPROVAL_THRESHOLDS_COLUMNS(C)                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                    \
    C(voucherType, VoucherType, "voucher_type", col::plain().unique())                          \
    C(thresholdAmountMinor, BigInt, "threshold_amount_minor", col::plain())                     \
    C(requiredTierCount, std::int64_t, "required_tier_count", col::plain().defaultValue(1))     \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))                             \
    C(minimumApproverRole, std::optional<OperatorRole>, "minimum_approver_role", col::plain())

KELVARO_ROW(ApprovalThreshold, KELVARO_APPROVAL_THRESHOLDS_COLUMNS)
KELVARO_HOLDER(ApprovalThresholdsCompanion, KELVARO_APPROVAL_THRESHOLDS_COLUMNS,
    static ApprovalThresholdsCompanion insert(VoucherType voucherType, BigInt thresholdAmountMinor);)
KELVARO_TABLE(ApprovalThresholdsTable, ApprovalThreshold, ApprovalThresholdsCompanion)
