#pragma once

#include "data/db/app_database.h"
#include "data/rbac/access_guard.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class TableWatch;

// Cost centres: tags a voucher line may carry besides its ledger. Each write passes the access
// guard and commits together with its audit row. Names need not be unique; a parent is chosen
// only at creation, so the parent links cannot form a loop.
class CostCentreRepository {
public:
    CostCentreRepository(AppDatabase& db, const AccessGuard& guard);

    std::int64_t create(const QString& name, std::optional<std::int64_t> parentCostCentreId) const;
    // Changes this centre alone: its children keep their own flag.
    void setActive(std::int64_t costCentreId, bool isActive) const;

    // Every cost centre, active or not, by name in character-code order (capitals first).
    std::vector<CostCentre> all() const;
    TableWatch* watchAll(QObject* context, std::function<void(std::vector<CostCentre>)> onResult,
                         std::function<void(std::exception_ptr)> onError = {}) const;

private:
    AppDatabase& db_;
    const AccessGuard& guard_;
};
