/*
 * Declares the audit_compliance_log table, which records what an operator did to an entity, with a
 * JSON snapshot and a hash of its state. An optional hash of the previous entry allows entries to
 * be chained in order.
 */
#pragma once

#include "data/db/sql/table.h"

/* entityType and entityId together point at the entity. As the target table varies, entityId is no
   foreign key, and the database does not check that the entity exists. operatorId, by contrast, is
   a checked reference. */
#define KELVARO_AUDIT_COMPLIANCE_LOG_COLUMNS(C)                                        \
    C(id, std::int64_t, "id", col::autoId())                                           \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))   \
    C(entityType, QString, "entity_type", col::plain())                                \
    C(entityId, std::int64_t, "entity_id", col::plain())                               \
    C(action, QString, "action", col::plain())                                         \
    C(canonicalSnapshotJson, QString, "canonical_snapshot_json", col::plain())         \
    C(originalStateHash, QString, "original_state_hash", col::plain())                 \
    C(previousEntryHash, std::optional<QString>, "previous_entry_hash", col::plain())  \
    C(changeDetailJson, std::optional<QString>, "change_detail_json", col::plain())    \
    C(occurredAt, QDateTime, "occurred_at", col::plain().defaultNow())

KELVARO_ROW(AuditComplianceLogData, KELVARO_AUDIT_COMPLIANCE_LOG_COLUMNS)
KELVARO_HOLDER(AuditComplianceLogCompanion, KELVARO_AUDIT_COMPLIANCE_LOG_COLUMNS,
    static AuditComplianceLogCompanion insert(std::int64_t operatorId, QString entityType, std::int64_t entityId,
                                              QString action, QString canonicalSnapshotJson,
                                              QString originalStateHash);)
KELVARO_TABLE(AuditComplianceLogTable, AuditComplianceLogData, AuditComplianceLogCompanion)
