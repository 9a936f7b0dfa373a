/*
 * Defines the approval actions table from its column list, plus a factory for its insert holder.
 */
#include "data/db/tables/approval_actions_table.h"

KELVARO_DEFINE_TABLE(ApprovalActionsTable, ApprovalAction, ApprovalActionsCompanion, "approval_actions",
                     KELVARO_APPROVAL_ACTIONS_COLUMNS)

ApprovalActionsCompanion ApprovalActionsCompanion::insert(std::int64_t approvalRequestId, std::int64_t tier,
                                                          std::int64_t operatorId, ApprovalDecision decision) {
    // The four parameters cannot be left out by a caller; other fields keep their default state.
    ApprovalActionsCompanion h;
    h.approvalRequestId = approvalRequestId;
    h.tier = tier;
    h.operatorId = operatorId;
    h.decision = decision;
    return h;
}
