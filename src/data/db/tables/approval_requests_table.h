/*
 * Declares the approval_requests table, which keeps a proposed voucher as JSON along with its
 * size, its requester and how far its approval has come. The row, companion and table types all
 * come from one column list. A request can be stored before any voucher exists for it, since the
 * payload lies in the row itself and the link to the resulting voucher is optional.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* currentTier starts at 1, not 0, so a request with requiredTierCount 2 begins at tier 1 of 2.
   status has no default, so the writer must choose the opening state. voucherNumber is not
   declared unique, so a lookup by number may find several requests. */
#define KELVARO_APPROVAL_REQUESTS_COLUMNS(C)                                                                         \
    C(id, std::int64_t, "id", col::autoId())                                                                         \
    C(voucherType, VoucherType, "voucher_type", col::plain())                                                        \
    C(voucherNumber, QString, "voucher_number", col::plain())                                                        \
    C(canonicalPayloadJson, QString, "canonical_payload_json", col::plain())                                         \
    C(magnitudeMinor, BigInt, "magnitude_minor", col::plain())                                                       \
    C(requestedByOperatorId, std::int64_t, "requested_by_operator_id", col::plain().references("operators"))         \
    C(requiredTierCount, std::int64_t, "required_tier_count", col::plain())                                          \
    C(currentTier, std::int64_t, "current_tier", col::plain().defaultValue(1))                                       \
    C(minimumApproverRole, std::optional<OperatorRole>, "minimum_approver_role", col::plain())                       \
    C(status, ApprovalStatus, "status", col::plain())                                                                \
    C(resultingVoucherId, std::optional<std::int64_t>, "resulting_voucher_id", col::plain().references("vouchers"))  \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                                                 \
    C(decidedAt, std::optional<QDateTime>, "decided_at", col::plain())

KELVARO_ROW(ApprovalRequest, KELVARO_APPROVAL_REQUESTS_COLUMNS)
KELVARO_HOLDER(ApprovalRequestsCompanion, KELVARO_APPROVAL_REQUESTS_COLUMNS,
    static ApprovalRequestsCompanion insert(VoucherType voucherType, QString voucherNumber,
                                            QString canonicalPayloadJson, BigInt magnitudeMinor,
                                            std::int64_t requestedByOperatorId, std::int64_t requiredTierCount,
                                            ApprovalStatus status);)
KELVARO_TABLE(ApprovalRequestsTable, ApprovalRequest, ApprovalRequestsCompanion)
