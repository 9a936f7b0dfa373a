/*
 * Keeps the stock items, godowns and units of the books. A write first passes require, then
 * changes its row and calls audit inside one transaction, so a failing audit undoes the change as
 * well. The guard is optional, and without one there is neither a permission check nor an audit
 * row. Reads need no permission, and the watches simply run the matching read again.
 */
#include "data/repositories/inventory_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"

namespace {

// Used for audit details: as text, a BigInt keeps all its digits whatever range a reader gives
// JSON numbers.
std::string decimal(const BigInt& value) { return value.str(); }

}  // namespace

StockItemInUseException::StockItemInUseException()
    : std::runtime_error("This stock item is used elsewhere in the books and cannot be deleted") {}

// The guard is borrowed and may be null; when given, it must outlive the repository, as must the
// database.
InventoryRepository::InventoryRepository(AppDatabase& db, const AccessGuard* guard) : db_(db), guard_(guard) {}

// The permission is the same for every action here; the action only tells the guard what was
// attempted. It runs before the transaction opens, so a refusal has nothing to undo.
void InventoryRepository::require(GuardedAction action) const {
    if (guard_) guard_->require(OperatorPermissions::canEditMasterData, action);
}

// Call it inside the transaction of the change it describes, since its exception is what rolls
// that change back.
void InventoryRepository::audit(const QString& entityType, std::int64_t entityId, const QString& action, const Json& details) const {
    if (guard_) guard_->record(entityType, entityId, action, details);
}

// The opening quantity and opening value are neighbours of the same type, so swapping them at a
// call compiles without complaint.
std::int64_t InventoryRepository::createStockItem(std::optional<CostingMethod> costingMethod, bool maintainBatches, const QString& name,
                                                  std::optional<std::int64_t> openingGodownId, const BigInt& openingQtyMinor,
                                                  const BigInt& openingValueMinor, const std::optional<BigInt>& reorderLevelMinor,
                                                  std::int64_t unitId) const {
    require(GuardedAction::createStockItems);
    // The row and its audit row stand or fall together.
    return db_.transaction([&] {
        auto row = StockItemsCompanion::insert(name, unitId);
        row.costingMethod = costingMethod;
        row.openingQtyMinor = openingQtyMinor;
        row.openingValueMinor = openingValueMinor;
        // Stock starts at the opening quantity. An item created with 5 and a reorder level of 10
        // therefore shows up in belowReorderLevel at once.
        row.currentQtyMinor = openingQtyMinor;
        // A location is kept only with a quantity to place there: opening 0 in godown 3 stores no
        // godown, while any other quantity, negative ones included, keeps it.
        row.openingGodownId = openingQtyMinor == 0 ? std::optional<std::int64_t>() : openingGodownId;
        row.maintainBatches = maintainBatches;
        row.reorderLevelMinor = reorderLevelMinor;
        const std::int64_t id = db_.stockItems().insert(row);
        audit(QStringLiteral("stock_item"), id, QStringLiteral("create"),
              Json::object({{"name", JsonText::text(name)},
                            {"unitId", unitId},
                            {"openingQtyMinor", decimal(openingQtyMinor)},
                            {"openingValueMinor", decimal(openingValueMinor)}}));
        return id;
    });
}

// An empty parent is written to the audit details as an explicit null, so the entry shows that
// none was given.
std::int64_t InventoryRepository::createGodown(const QString& name, std::optional<std::int64_t> parentGodownId) const {
    require(GuardedAction::createLocations);
    return db_.transaction([&] {
        auto row = GodownsCompanion::insert(name);
        row.parentGodownId = parentGodownId;
        const std::int64_t id = db_.godowns().insert(row);
        audit(QStringLiteral("godown"), id, QStringLiteral("create"),
              Json::object({{"name", JsonText::text(name)}, {"parentGodownId", parentGodownId ? Json(*parentGodownId) : Json(nullptr)}}));
        return id;
    });
}

// The audit row needs the id that the insert hands back, so it can only come second.
std::int64_t InventoryRepository::createUnit(const QString& name, const QString& symbol) const {
    require(GuardedAction::createUnits);
    return db_.transaction([&] {
        const std::int64_t id = db_.units().insert(UnitsCompanion::insert(name, symbol));
        audit(QStringLiteral("unit"), id, QStringLiteral("create"),
              Json::object({{"name", JsonText::text(name)}, {"symbol", JsonText::text(symbol)}}));
        return id;
    });
}

// Only the name is set on the change, so quantities, costing and the other columns keep their
// values.
void InventoryRepository::renameStockItem(const QString& name, std::int64_t stockItemId) const {
    require(GuardedAction::renameStockItems);
    db_.transaction([&] {
        StockItemsCompanion change;
        change.name = name;
        db_.stockItems().update(change, QStringLiteral("WHERE id = ?"), {stockItemId});
        audit(QStringLiteral("stock_item"), stockItemId, QStringLiteral("rename"), Json::object({{"name", JsonText::text(name)}}));
    });
}

// An empty level means the item has none: it is audited as null, and belowReorderLevel passes over
// such items. A level of 0 is different and still lists the item once its stock is at zero or
// below.
void InventoryRepository::setReorderLevel(const std::optional<BigInt>& levelMinor, std::int64_t stockItemId) const {
    require(GuardedAction::changeStockItems);
    db_.transaction([&] {
        StockItemsCompanion change;
        change.reorderLevelMinor = levelMinor;
        db_.stockItems().update(change, QStringLiteral("WHERE id = ?"), {stockItemId});
        audit(QStringLiteral("stock_item"), stockItemId, QStringLiteral("set_reorder_level"),
              Json::object({{"reorderLevelMinor", levelMinor ? Json(decimal(*levelMinor)) : Json(nullptr)}}));
    });
}

// Changes the flag alone; no quantities or opening layers are touched here.
void InventoryRepository::setMaintainBatches(bool maintainBatches, std::int64_t stockItemId) const {
    require(GuardedAction::changeStockItems);
    db_.transaction([&] {
        StockItemsCompanion change;
        change.maintainBatches = maintainBatches;
        db_.stockItems().update(change, QStringLiteral("WHERE id = ?"), {stockItemId});
        audit(QStringLiteral("stock_item"), stockItemId, QStringLiteral("set_batches"), Json::object({{"maintainBatches", maintainBatches}}));
    });
}

// Refuses at the first table that names the item, otherwise removes its opening layers and then
// the item. An unknown id deletes nothing and leaves no audit row. A new table that refers to
// stock items must be added to the list below, or its rows will not hold back a delete.
void InventoryRepository::deleteStockItem(std::int64_t stockItemId) const {
    require(GuardedAction::deleteStockItems);
    // Every place that can name an item, in the order they are tested.
    static const char* const references[][2] = {
        {"voucher_inventory_lines", "stock_item_id"},  {"reference_voucher_lines", "stock_item_id"},
        {"stock_transfers", "stock_item_id"},          {"physical_stock_count_lines", "stock_item_id"},
        {"bills_of_materials", "finished_item_id"},    {"bom_components", "component_item_id"},
        {"production_runs", "finished_item_id"},       {"production_run_components", "component_item_id"},
    };
    // The tests and the delete share one transaction, so no reference can arrive in between.
    db_.transaction([&] {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text
        // from the constant list; the id is bound. One matching row is enough, hence the limit.
        for (const auto& [table, column] : references) {
            const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(QLatin1String(table), QLatin1String(column));
            if (!db_.customSelect(sql, {stockItemId}).empty()) throw StockItemInUseException();
        }
        // Read before the delete, because the audit entry needs the name and unit once the row is
        // gone.
        const std::optional<StockItem> row = db_.stockItems().selectOne(QStringLiteral("WHERE id = ?"), {stockItemId});
        // Opening layers belong to the item and do not count as a use of it, so they are missing
        // from the list above. They go before the row they refer to.
        db_.stockOpeningLayers().deleteWhere(QStringLiteral("WHERE stock_item_id = ?"), {stockItemId});
        db_.stockItems().deleteWhere(QStringLiteral("WHERE id = ?"), {stockItemId});
        if (row) {
            audit(QStringLiteral("stock_item"), stockItemId, QStringLiteral("delete"),
                  Json::object({{"name", JsonText::text(row->name)}, {"unitId", row->unitId}}));
        }
    });
}

// Reaching the level already counts: with a level of 10, a quantity of 10 is listed and 11 is not.
// The filter runs in memory over all items and keeps their id order.
std::vector<StockItem> InventoryRepository::belowReorderLevel() const {
    std::vector<StockItem> below;
    // The list is a temporary that lives until the loop ends, so its items can be taken by
    // non-const reference and moved out.
    for (StockItem& item : stockItems()) {
        if (item.reorderLevelMinor && item.currentQtyMinor <= *item.reorderLevelMinor) below.push_back(std::move(item));
    }
    return below;
}

// Ordering by id keeps an item's place in the list when it is renamed.
std::vector<StockItem> InventoryRepository::stockItems() const { return db_.stockItems().select(QStringLiteral("ORDER BY id")); }
std::vector<Godown> InventoryRepository::godowns() const { return db_.godowns().select(QStringLiteral("ORDER BY id")); }
std::vector<Unit> InventoryRepository::units() const { return db_.units().select(QStringLiteral("ORDER BY id")); }

// Follows stock_items alone and delivers the whole list again, not the difference. The query
// captures this repository, which must outlive the watch; the same holds for the two watches
// below.
TableWatch* InventoryRepository::watchStockItems(QObject* context, std::function<void(std::vector<StockItem>)> onResult,
                                                 std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<StockItem>>(db_, {QStringLiteral("stock_items")}, context, [this] { return stockItems(); },
                                              std::move(onResult), std::move(onError));
}

// Tied to the godowns table, so a change of stock quantities is not a reason to read the locations
// again.
TableWatch* InventoryRepository::watchGodowns(QObject* context, std::function<void(std::vector<Godown>)> onResult,
                                              std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Godown>>(db_, {QStringLiteral("godowns")}, context, [this] { return godowns(); },
                                           std::move(onResult), std::move(onError));
}

// Tied to the units table; items that use a unit are not part of the result.
TableWatch* InventoryRepository::watchUnits(QObject* context, std::function<void(std::vector<Unit>)> onResult,
                                            std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Unit>>(db_, {QStringLiteral("units")}, context, [this] { return units(); },
                                         std::move(onResult), std::move(onError));
}
