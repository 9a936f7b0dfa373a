#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/inventory/stock_count_difference.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

class AccessGuard;

// Why a stock count was not recorded, in the order the checks run.
enum class PhysicalStockCountRefusal { noLines, negativeQuantity, duplicateNumber, blankNumber };

class PhysicalStockCountRefusedException : public std::runtime_error {
public:
    explicit PhysicalStockCountRefusedException(PhysicalStockCountRefusal reason);
    PhysicalStockCountRefusal reason() const { return reason_; }
    static QString reasonName(PhysicalStockCountRefusal reason);

private:
    PhysicalStockCountRefusal reason_;
};

// One stock item and what the books hold of it at the asked location.
struct PhysicalStockBookLine {
    StockItem item;
    BigInt bookQuantityMinor;
    bool operator==(const PhysicalStockBookLine&) const = default;
};

// One recorded count with what it changed, item by item.
struct PhysicalStockCountSummary {
    PhysicalStockCount count;
    std::vector<StockCountDifference> differences;
    bool operator==(const PhysicalStockCountSummary&) const = default;
};

// Physical stock counts. A count is stored as what was counted, never as an adjustment: the
// location replay puts each counted quantity in place of the book quantity at the end of the
// count's day and works out the difference every time it replays, so a count dated in the past
// stays right when earlier movements are added later.
class PhysicalStockRepository {
public:
    // Item id and counted quantity, in the order the counter entered them.
    using CountedQuantities = std::vector<std::pair<std::int64_t, BigInt>>;

    PhysicalStockRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // Records the count and gives its id. The count, its lines, the audit row, the outbox row and
    // the refreshed cached quantities are written together or not at all. The acting operator
    // must be the one signed in and may not be a viewer.
    std::int64_t recordCount(const QDateTime& countDate, const QString& countNumber, const CountedQuantities& countedByItemId,
                             std::int64_t godownId, const QString& narration, std::int64_t operatorId) const;

    // Every stock item by name, with its balance at the location at the end of `date` (0 where
    // it has none; opening stock held at no location counts nowhere).
    std::vector<PhysicalStockBookLine> bookQuantities(const QDate& date, std::int64_t godownId) const;

    // Every count, the newest date first and the latest recorded first within a day.
    std::vector<PhysicalStockCountSummary> counts() const;

private:
    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
