/*
 * Defines the approval_requests table from the header's column list and builds the companion for a
 * new request.
 */
#include "data/db/tables/approval_requests_table.h"

KELVARO_DEFINE_TABLE(ApprovalRequestsTable, ApprovalRequest, ApprovalRequestsCompanion, "approval_requests",
                     KELVARO_APPROVAL_REQUESTS_COLUMNS)

ApprovalRequestsCompanion ApprovalRequestsCompanion::insert(VoucherType voucherType, QString voucherNumber,
                                                            QString canonicalPayloadJson, BigInt magnitudeMinor,
                                                            std::int64_t requestedByOperatorId,
                                                            std::int64_t requiredTierCount, ApprovalStatus status) {
    // The columns not assigned here stay absent: id, currentTier and createdAt have defaults,
    // while the approver role, resulting voucher and decision time are optional and can be set on
    // the returned companion.
    ApprovalRequestsCompanion h;
    h.voucherType = voucherType;
    h.voucherNumber = std::move(voucherNumber);
    h.canonicalPayloadJson = std::move(canonicalPayloadJson);
    h.magnitudeMinor = std::move(magnitudeMinor);
    h.requestedByOperatorId = requestedByOperatorId;
    h.requiredTierCount = requiredTierCount;
    h.status = status;
    return h;
}
