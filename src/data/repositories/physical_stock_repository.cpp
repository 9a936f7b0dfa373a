/*
 * Records physical stock counts and reports book quantities and count differences. recordCount
 * checks its input, then in one transaction stores the count and its lines, replays the counted
 * items to learn the differences, and writes the audit and outbox rows before refreshing the
 * cached quantities. The two reading methods take their figures from a fresh replay by
 * LocationStockEngine, not from stored differences. All three do their database work through the
 * database's worker.
 */
#include "data/repositories/physical_stock_repository.h"

#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include <QTime>

#include <algorithm>
#include <map>
#include <set>

namespace {

QDateTime startOfDay(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
// The last millisecond of the day, so a replay up to this time takes in movements at any hour of
// it.
QDateTime endOfDay(const QDate& day) { return QDateTime(day, QTime(23, 59, 59, 999)); }

}  // namespace

// The reason's name goes into the message for developers; code that must tell the cases apart
// reads reason().
PhysicalStockCountRefusedException::PhysicalStockCountRefusedException(PhysicalStockCountRefusal reason)
    : std::runtime_error(("The stock count was not recorded: " + reasonName(reason)).toStdString()), reason_(reason) {}

QString PhysicalStockCountRefusedException::reasonName(PhysicalStockCountRefusal reason) {
    switch (reason) {
        case PhysicalStockCountRefusal::noLines: return QStringLiteral("noLines");
        case PhysicalStockCountRefusal::negativeQuantity: return QStringLiteral("negativeQuantity");
        case PhysicalStockCountRefusal::duplicateNumber: return QStringLiteral("duplicateNumber");
        case PhysicalStockCountRefusal::blankNumber: return QStringLiteral("blankNumber");
    }
    // Reached only by a value outside the enumeration, since each reason returns above. A new
    // reason needs its own case, or its message ends without a name.
    return {};
}

PhysicalStockRepository::PhysicalStockRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

// The checks run from cheap to costly: blank number, no lines and negative quantity before the
// worker is entered, then permission, location and items, and last the duplicate number inside the
// transaction. The first failure decides which exception is thrown.
std::int64_t PhysicalStockRepository::recordCount(const QDateTime& countDate, const QString& countNumber,
                                                  const CountedQuantities& countedByItemId, std::int64_t godownId,
                                                  const QString& narration, std::int64_t operatorId) const {
    // The trimmed form is both stored and compared, so " 12 " and "12" are the same count number.
    const QString number = countNumber.trimmed();
    if (number.isEmpty()) throw PhysicalStockCountRefusedException(PhysicalStockCountRefusal::blankNumber);
    if (countedByItemId.empty()) throw PhysicalStockCountRefusedException(PhysicalStockCountRefusal::noLines);
    for (const auto& [itemId, quantity] : countedByItemId) {
        // Zero is accepted: it records that none of the item was found.
        if (quantity < 0) throw PhysicalStockCountRefusedException(PhysicalStockCountRefusal::negativeQuantity);
    }
    return db_.onWorker([&] {
        // The role comes from the guard: an inactive operator, someone other than the one signed
        // in and anyone in a year opened read-only all count as viewer.
        guard_.requireActing(operatorId, OperatorPermissions::requiredFor(GuardedAction::recordStockCounts),
                             GuardedAction::recordStockCounts);
        if (!db_.godowns().selectOne(QStringLiteral("WHERE id = ?"), {godownId})) {
            throw std::invalid_argument("godownId: No such godown (" + std::to_string(godownId) + ")");
        }
        std::set<std::int64_t> itemIds;
        for (const auto& entry : countedByItemId) itemIds.insert(entry.first);
        std::int64_t found = 0;
        for (const std::int64_t id : itemIds) {
            if (db_.stockItems().selectOne(QStringLiteral("WHERE id = ?"), {id})) ++found;
        }
        // The ids were gathered in a set but are compared with the number of entries, so an item
        // entered twice is refused too: two entries for item 4 give found = 1 against a size of 2.
        // The message lists all ids given, not just the unknown ones.
        if (found != static_cast<std::int64_t>(countedByItemId.size())) {
            std::string ids;
            for (const auto& entry : countedByItemId) ids += (ids.empty() ? "" : ", ") + std::to_string(entry.first);
            throw std::invalid_argument("countedByItemId: Not every item exists [" + ids + "]");
        }
        // The time of day is dropped, so a count entered at 14:30 is stored at 00:00 of that day.
        const QDateTime day = startOfDay(countDate.date());
        const QString trimmedNarration = narration.trimmed();

        return db_.transaction([&] {
            // Looked up in the transaction that inserts, so the number cannot be taken between the
            // check and the insert.
            if (db_.physicalStockCounts().selectOne(QStringLiteral("WHERE count_number = ?"), {number})) {
                throw PhysicalStockCountRefusedException(PhysicalStockCountRefusal::duplicateNumber);
            }
            auto row = PhysicalStockCountsCompanion::insert(number, day, godownId, operatorId);
            // A narration that is blank after trimming is stored as null, not as an empty text.
            row.narration = trimmedNarration.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmedNarration);
            const std::int64_t countId = db_.physicalStockCounts().insert(row);
            for (const auto& [itemId, quantity] : countedByItemId) {
                db_.physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(countId, itemId, quantity));
            }

            // The book quantity each line replaced, at the count's place among the movements of its day.
            const auto replayed = LocationStockEngine::replayAll(db_, {.stockItemIds = itemIds});
            // The replay above finds this count only because its row and lines were inserted
            // first; the audit lines are then built in the order of entry.
            Json lines = Json::array();
            for (const auto& entry : countedByItemId) {
                const auto item = replayed.find(entry.first);
                // An item the replay returns nothing for gets no audit line.
                if (item == replayed.end()) continue;
                for (const StockCountDifference& difference : item->second.countDifferences) {
                    // The replay reports the differences of every count of the item, earlier and
                    // later ones included; only those of the new count belong in this entry.
                    if (difference.countId != countId) continue;
                    lines.push_back(Json::object({{"stockItemId", difference.stockItemId},
                                                  {"bookQuantityMinor", difference.bookQuantityMinor.str()},
                                                  {"countedQuantityMinor", difference.countedQuantityMinor.str()}}));
                }
            }
            const std::string dayText = DeltaSyncQueueRepository::isoDateTimeText(day);
            AuditComplianceRepository(db_, clock_).logAction(
                QStringLiteral("count"),
                Json::object({{"countNumber", JsonText::text(number)}, {"countDate", dayText}, {"godownId", godownId}, {"lines", lines}}),
                countId, QStringLiteral("physical_stock_count"), operatorId);

            // Read back for its syncUuid, which was not set on the row inserted above and which
            // the outbox entry needs.
            const PhysicalStockCount stored = db_.physicalStockCounts().selectSingle(QStringLiteral("WHERE id = ?"), {countId});
            std::vector<DeltaSyncQueueRepository::CountedLine> outboxLines;
            for (const auto& [itemId, quantity] : countedByItemId) outboxLines.push_back({itemId, quantity});
            DeltaSyncQueueRepository(db_).enqueue(
                stored.syncUuid, QStringLiteral("physical_stock_counts"), QStringLiteral("insert"),
                DeltaSyncQueueRepository::physicalCountPayload(countId, number, day, godownId, outboxLines));
            // Comes after the lines are stored, so the cache is worked out with the new count, and
            // inside the transaction, so it rolls back with it.
            StockQuantityCache::refresh(db_, itemIds);
            return countId;
        });
    });
}

std::vector<PhysicalStockBookLine> PhysicalStockRepository::bookQuantities(const QDate& date, std::int64_t godownId) const {
    return db_.onWorker([&] {
        std::vector<StockItem> items = db_.stockItems().select();
        // Names compare character code by character code, as every list by name here.
        std::stable_sort(items.begin(), items.end(), [](const StockItem& a, const StockItem& b) {
            return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
        });
        // No item filter is given, because the result lists every stock item.
        const auto replayed = LocationStockEngine::replayAll(db_, {.asOf = endOfDay(date)});
        std::vector<PhysicalStockBookLine> lines;
        lines.reserve(items.size());
        for (StockItem& item : items) {
            const auto found = replayed.find(item.id);
            // Zero covers two cases: an item missing from the replay, and one that has no balance
            // at this location.
            BigInt book = found == replayed.end() ? BigInt(0) : found->second.balanceByGodown.valueOr0(godownId);
            // Moves the item out of the list, so its id has to be looked up before this line.
            lines.push_back({std::move(item), std::move(book)});
        }
        return lines;
    });
}

std::vector<PhysicalStockCountSummary> PhysicalStockRepository::counts() const {
    return db_.onWorker([&] {
        std::vector<PhysicalStockCountSummary> result;
        for (PhysicalStockCount& count : db_.physicalStockCounts().select(QStringLiteral("ORDER BY count_date DESC, id DESC"))) {
            result.push_back({std::move(count), {}});
        }
        // With no counts there is nothing to explain, and the replay is skipped.
        if (result.empty()) return result;
        // Only items that were ever counted have differences; the others need no replay.
        std::set<std::int64_t> counted;
        for (const auto& row : db_.customSelect(QStringLiteral("SELECT DISTINCT stock_item_id FROM physical_stock_count_lines"))) {
            counted.insert(row.at(0).integer());
        }
        std::map<std::int64_t, std::vector<StockCountDifference>> byCount;
        // One replay serves all counts. It answers item by item, so the differences are regrouped
        // here under the count they belong to.
        for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db_, {.stockItemIds = counted})) {
            for (const StockCountDifference& difference : stock.countDifferences) byCount[difference.countId].push_back(difference);
        }
        for (PhysicalStockCountSummary& summary : result) {
            const auto found = byCount.find(summary.count.id);
            // A count without differences keeps its empty list. Moving is possible because each
            // count id occurs once in the result.
            if (found != byCount.end()) summary.differences = std::move(found->second);
        }
        return result;
    });
}
