/*
 * Creates cost centres, switches them on or off and lists them, all in one company file. A write
 * first asks the guard for the master-data permission, then changes the row and records the audit
 * entry in one transaction; reads ask for no permission. The watch runs the same listing as the
 * direct call, so both give the same order.
 */
#include "data/repositories/cost_centre_repository.h"

#include "data/db/sql/table_watch.h"

CostCentreRepository::CostCentreRepository(AppDatabase& db, const AccessGuard& guard) : db_(db), guard_(guard) {}

std::int64_t CostCentreRepository::create(const QString& name, std::optional<std::int64_t> parentCostCentreId) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::createCostCentres);
    CostCentresCompanion row = CostCentresCompanion::insert(name);
    row.parentCostCentreId = parentCostCentreId;
    // The row and its audit row commit together, so a failed audit leaves nothing a retry would
    // duplicate.
    return db_.transaction([&] {
        // Inserted first, because the audit entry needs the new id.
        const std::int64_t id = db_.costCentres().insert(row);
        guard_.record(QStringLiteral("cost_centre"), id, QStringLiteral("create"),
                      Json::object({{"name", JsonText::text(name)},
                                    {"parentCostCentreId", parentCostCentreId ? Json(*parentCostCentreId) : Json(nullptr)}}));
        return id;
    });
}

void CostCentreRepository::setActive(std::int64_t costCentreId, bool isActive) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::changeCostCentres);
    // Only the flag is set, so the name and the parent are not part of the update.
    CostCentresCompanion change;
    change.isActive = isActive;
    db_.transaction([&] {
        db_.costCentres().update(change, QStringLiteral("WHERE id = ?"), {costCentreId});
        guard_.record(QStringLiteral("cost_centre"), costCentreId, QStringLiteral("set_active"),
                      Json::object({{"isActive", isActive}}));
    });
}

// Centres with equal names are ordered by id, which keeps the list steady between calls.
std::vector<CostCentre> CostCentreRepository::all() const {
    // SQLite's binary collation compares the UTF-8 bytes, which orders by character code.
    return db_.costCentres().select(QStringLiteral("ORDER BY name COLLATE BINARY, id"));
}

TableWatch* CostCentreRepository::watchAll(QObject* context, std::function<void(std::vector<CostCentre>)> onResult,
                                           std::function<void(std::exception_ptr)> onError) const {
    // Captures this repository, which must outlive the watch.
    return watchQuery<std::vector<CostCentre>>(db_, {QStringLiteral("cost_centres")}, context, [this] { return all(); },
                                               std::move(onResult), std::move(onError));
}
