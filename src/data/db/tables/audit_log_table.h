/*
 * Declares the audit_log table, which records actions on vouchers with optional JSON snapshots
 * from before and after.
 */
#pragma once

#include "data/db/sql/table.h"

/* Either snapshot may be missing, as for a new voucher that has no earlier state. The companion
   has no insert helper, so callers set voucherId and action themselves. */
#define KELVARO_AUDIT_LOG_COLUMNS(C)                                                     \
    C(id, std::int64_t, "id", col::autoId())                                             \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))        \
    C(action, QString, "action", col::plain())                                           \
    C(beforeSnapshotJson, std::optional<QString>, "before_snapshot_json", col::plain())  \
    C(afterSnapshotJson, std::optional<QString>, "after_snapshot_json", col::plain())    \
    C(occurredAt, QDateTime, "occurred_at", col::plain().defaultNow())

KELVARO_ROW(AuditLogData, KELVARO_AUDIT_LOG_COLUMNS)
KELVARO_HOLDER(AuditLogCompanion, KELVARO_AUDIT_LOG_COLUMNS)
KELVARO_TABLE(AuditLogTable, AuditLogData, AuditLogCompanion)
