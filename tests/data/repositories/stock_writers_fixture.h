#pragma once

#include "data/inventory/stock_company_fixture.h"
#include "data/rbac/access_guard.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

// A stock company file with an owner signed in, a viewer and a deactivated accountant, for the
// repositories that write counts, bills of materials and runs.
class StockWritersFixture : public StockCompanyFixture {
public:
    StockWritersFixture() {
        owner = operatorWith("Owner", OperatorRole::owner, true);
        viewer = operatorWith("Viewer", OperatorRole::viewer, true);
        inactive = operatorWith("Gone", OperatorRole::accountant, false);
        signedIn = owner;
    }

    std::int64_t operatorWith(const char* name, OperatorRole role, bool active) {
        auto row = OperatorsCompanion::insert(QString::fromUtf8(name), QStringLiteral("hash"), QStringLiteral("salt"));
        row.role = role;
        row.isActive = active;
        return db().operators().insert(row);
    }

    std::int64_t rowCount(const char* table) {
        return db().customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)).front().at(0).integer();
    }

    // The last audit row as (action, entity type, snapshot, change detail).
    AuditComplianceLogData lastAudit() {
        return *db().auditComplianceLog().selectOne(QStringLiteral("ORDER BY id DESC LIMIT 1"));
    }
    DeltaSyncQueueData lastOutbox() { return *db().deltaSyncQueue().selectOne(QStringLiteral("ORDER BY id DESC LIMIT 1")); }

    std::int64_t owner = 0;
    std::int64_t viewer = 0;
    std::int64_t inactive = 0;
    std::optional<std::int64_t> signedIn;
    QDateTime now = day(40, 9);
    AccessGuard guard{db(), [this] { return signedIn; }, [this] { return now; }};
};
