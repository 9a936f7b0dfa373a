/*
 * Declares the approval_actions table, where one row holds one operator's decision on an approval
 * request at a given tier. A single column list feeds the row type, the companion used for writing
 * and the table class, so the three stay in step. The companion's insert takes the columns that
 * have neither a default nor an optional type.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* The request and the operator are foreign keys, so both rows must exist first. A decision may go
   without a comment, and decidedAt falls back to the current time. */
#define KELVARO_APPROVAL_ACTIONS_COLUMNS(C)                                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                                 \
    C(approvalRequestId, std::int64_t, "approval_request_id", col::plain().references("approval_requests"))  \
    C(tier, std::int64_t, "tier", col::plain())                                                              \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))                         \
    C(decision, ApprovalDecision, "decision", col::plain())                                                  \
    C(comment, std::optional<QString>, "comment", col::plain())                                              \
    C(decidedAt, QDateTime, "decided_at", col::plain().defaultNow())

KELVARO_ROW(ApprovalAction, KELVARO_APPROVAL_ACTIONS_COLUMNS)
KELVARO_HOLDER(ApprovalActionsCompanion, KELVARO_APPROVAL_ACTIONS_COLUMNS,
    static ApprovalActionsCompanion insert(std::int64_t approvalRequestId, std::int64_t tier, std::int64_t operatorId,
                                           ApprovalDecision decision);)
KELVARO_TABLE(ApprovalActionsTable, ApprovalAction, ApprovalActionsCompanion)
