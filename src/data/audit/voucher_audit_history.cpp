/*
 * Builds a voucher's history in one pass over its audit rows, read by ascending id with the
 * operator's name joined in. Each parsed snapshot is compared with the one kept from the row
 * before, so the row order decides what each change list says.
 */
#include "data/audit/voucher_audit_history.h"

#include "data/audit/json_diff.h"
#include "data/db/sql/column_types.h"

VoucherAuditHistory::VoucherAuditHistory(AppDatabase& db) : db_(db) {}

std::vector<VoucherAuditEntry> VoucherAuditHistory::forVoucher(std::int64_t voucherId) const {
    std::vector<VoucherAuditEntry> entries;
    std::optional<Json> previous;
    db_.customSelectEach(
        QStringLiteral("SELECT a.action, a.occurred_at, a.canonical_snapshot_json, o.name FROM audit_compliance_log a "
                       "LEFT OUTER JOIN operators o ON o.id = a.operator_id "
                       "WHERE a.entity_type = ? AND a.entity_id = ? ORDER BY a.id"),
        {QStringLiteral("voucher"), voucherId}, [&](const ResultRow& row) {
            Json snapshot = Json::parse(row.at(2).text().toStdString());
            // Valid JSON that is no map, such as null, counts as an empty map.
            if (!snapshot.is_object()) snapshot = Json::object();
            VoucherAuditEntry entry;
            entry.action = row.at(0).text();
            entry.occurredAt = dateTimeFromUnixSeconds(row.at(1).integer());
            if (!row.at(3).isNull()) entry.operatorName = row.at(3).text();
            entry.isFirst = !previous.has_value();
            if (previous) entry.changes = JsonDiff::diff(*previous, snapshot);
            entries.push_back(std::move(entry));
            // Moved only after the comparison, which still needs both snapshots.
            previous = std::move(snapshot);
        });
    return entries;
}
