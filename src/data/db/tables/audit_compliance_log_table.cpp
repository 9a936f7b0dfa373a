/*
 * Defines the audit_compliance_log table and builds the companion for an entry from its operator,
 * entity, action, snapshot and hash.
 */
#include "data/db/tables/audit_compliance_log_table.h"

KELVARO_DEFINE_TABLE(AuditComplianceLogTable, AuditComplianceLogData, AuditComplianceLogCompanion,
                     "audit_compliance_log", KELVARO_AUDIT_COMPLIANCE_LOG_COLUMNS)

AuditComplianceLogCompanion AuditComplianceLogCompanion::insert(std::int64_t operatorId, QString entityType,
                                                                std::int64_t entityId, QString action,
                                                                QString canonicalSnapshotJson,
                                                                QString originalStateHash) {
    // previousEntryHash and changeDetailJson stay absent here. A caller that links the entry to
    // the one before it has to set previousEntryHash on the returned companion before writing it.
    AuditComplianceLogCompanion h;
    h.operatorId = operatorId;
    h.entityType = std::move(entityType);
    h.entityId = entityId;
    h.action = std::move(action);
    h.canonicalSnapshotJson = std::move(canonicalSnapshotJson);
    h.originalStateHash = std::move(originalStateHash);
    return h;
}
