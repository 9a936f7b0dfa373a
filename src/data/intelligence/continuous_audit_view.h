#pragma once

#include "data/db/enums.h"
#include "data/intelligence/continuous_audit_report.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class AppDatabase;

// What the continuous audit screen shows: the report and the number of every voucher a finding
// names.
struct ContinuousAuditView {
    ContinuousAuditReport report;
    std::map<std::int64_t, QString> voucherNumbers;

    bool operator==(const ContinuousAuditView&) const = default;

    // The audit for `role`, or none when the role may not see it (nothing is read then). Any
    // other failure is thrown.
    static std::optional<ContinuousAuditView> compute(AppDatabase& db, OperatorRole role);
};
