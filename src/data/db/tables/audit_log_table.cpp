/*
 * Defines the audit_log table from the header's column list.
 */
#include "data/db/tables/audit_log_table.h"

KELVARO_DEFINE_TABLE(AuditLogTable, AuditLogData, AuditLogCompanion, "audit_log", KELVARO_AUDIT_LOG_COLUMNS)
