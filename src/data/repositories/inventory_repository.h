#pragma once

#include "core/money/big_int.h"
#include "data/audit/json_text.h"
#include "data/db/enums.h"
#include "data/db/tables/godowns_table.h"
#include "data/db/tables/stock_items_table.h"
#include "data/db/tables/units_table.h"
#include "data/rbac/guarded_action.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;

// A stock item that a voucher, an order, a transfer, a count, a bill of materials or a production
// run still refers to, and so cannot be deleted.
class StockItemInUseException : public std::runtime_error {
public:
    StockItemInUseException();
};

// The stock masters of the open year: items, locations (godowns) and units. It computes no
// quantity and no value; the stock engines replay those from the movements.
//
// With a guard (the screens' instance) every change first needs the signed-in operator's right
// to edit master data and leaves one audit row, written in the same transaction as the change.
// Without one (the import, the insight rules) nothing is required and nothing is audited. The
// forms check what they pass; nothing typed is checked here.
class InventoryRepository {
public:
    explicit InventoryRepository(AppDatabase& db, const AccessGuard* guard = nullptr);

    // The cached current quantity starts at the opening quantity; an item without opening
    // quantity gets no opening location. No opening layer is written.
    std::int64_t createStockItem(std::optional<CostingMethod> costingMethod, bool maintainBatches, const QString& name,
                                 std::optional<std::int64_t> openingGodownId, const BigInt& openingQtyMinor,
                                 const BigInt& openingValueMinor, const std::optional<BigInt>& reorderLevelMinor,
                                 std::int64_t unitId) const;
    std::int64_t createGodown(const QString& name, std::optional<std::int64_t> parentGodownId) const;
    std::int64_t createUnit(const QString& name, const QString& symbol) const;

    // An id that matches no row changes nothing but is still audited.
    void renameStockItem(const QString& name, std::int64_t stockItemId) const;
    // None clears the level.
    void setReorderLevel(const std::optional<BigInt>& levelMinor, std::int64_t stockItemId) const;
    void setMaintainBatches(bool maintainBatches, std::int64_t stockItemId) const;
    // Refuses with StockItemInUseException while anything refers to the item; the tests, the
    // delete (with the item's opening layers) and the audit row share one transaction. An id that
    // does not exist deletes nothing and leaves no audit row.
    void deleteStockItem(std::int64_t stockItemId) const;

    // The items whose reorder level is set and whose cached quantity is at or below it, in table
    // order. As current as the last refresh of the cache.
    std::vector<StockItem> belowReorderLevel() const;

    // Every row, in table order.
    std::vector<StockItem> stockItems() const;
    std::vector<Godown> godowns() const;
    std::vector<Unit> units() const;
    TableWatch* watchStockItems(QObject* context, std::function<void(std::vector<StockItem>)> onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchGodowns(QObject* context, std::function<void(std::vector<Godown>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchUnits(QObject* context, std::function<void(std::vector<Unit>)> onResult,
                           std::function<void(std::exception_ptr)> onError = {}) const;

private:
    void require(GuardedAction action) const;
    void audit(const QString& entityType, std::int64_t entityId, const QString& action, const Json& details) const;

    AppDatabase& db_;
    const AccessGuard* guard_;
};
