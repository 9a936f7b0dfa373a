#pragma once

#include "data/audit/field_change.h"
#include "data/db/app_database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One audit event of a voucher, with what changed since the event before it.
struct VoucherAuditEntry {
    QString action;
    QDateTime occurredAt;
    // None when no operator row matches the audit row's operator.
    std::optional<QString> operatorName;
    // Empty for the first event.
    std::vector<FieldChange> changes;
    bool isFirst = false;

    bool operator==(const VoucherAuditEntry&) const = default;
};

// The audit history of one voucher, oldest first, as the voucher detail view shows it.
class VoucherAuditHistory {
public:
    explicit VoucherAuditHistory(AppDatabase& db);

    // Every audit row recorded against the voucher, each compared with the one before whatever
    // their actions. A stored snapshot that is not valid JSON fails with the parser's error.
    std::vector<VoucherAuditEntry> forVoucher(std::int64_t voucherId) const;

private:
    AppDatabase& db_;
};
