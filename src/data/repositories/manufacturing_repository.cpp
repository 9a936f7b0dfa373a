/*
 * Stores bills of materials and production runs, and refuses any that would make an item part of
 * its own cost. Both writers test permission and the shape of the input first, then do the checks
 * that read the books, the row changes and the audit entry inside one transaction. The loop check
 * walks a graph rebuilt each time from stored bills and recorded runs. A run is further tested
 * against replayed stock, and once written it is queued in the outbox and the cached quantities of
 * its items are refreshed.
 */
#include "data/repositories/manufacturing_repository.h"

#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include <QTime>

#include <algorithm>

#include <utility>

namespace {

const QString kById = QStringLiteral("WHERE id = ?");

// The audit form of a bill of materials: the batch and each component's quantity, as text.
Json bomSnapshot(std::int64_t finishedItemId, const Bom& bom) {
    // Keyed by item id, so the lines must already be merged: a repeated component would overwrite
    // the earlier quantity instead of adding to it.
    Json components = Json::object();
    for (const BomLine& line : bom.lines) components[std::to_string(line.componentItemId)] = line.quantityMinor.str();
    return Json::object({{"finishedItemId", finishedItemId},
                         {"batchQuantityMinor", bom.batchQuantityMinor.str()},
                         {"components", std::move(components)}});
}

}  // namespace

// The batch quantity is the divisor and must be above zero; saveBom refuses to store anything
// else. Adding one batch before dividing by two does the rounding in whole numbers: 3 per batch of
// 10, scaled to 5, is (30 + 10) / 20 = 2. With 1 per batch of 100, scaled to 20, the result is 140
// / 200 = 0, which is then raised to 1.
std::vector<BomLine> Bom::scaledTo(const BigInt& quantityMinor) const {
    std::vector<BomLine> scaled;
    scaled.reserve(lines.size());
    for (const BomLine& line : lines) {
        // Half rounds up; a line never scales to nothing, since the run still needs some of it.
        BigInt quantity = (line.quantityMinor * quantityMinor * 2 + batchQuantityMinor) / (batchQuantityMinor * 2);
        if (quantity == 0) quantity = 1;
        scaled.push_back({line.componentItemId, std::move(quantity)});
    }
    return scaled;
}

// The text names only the reason; item and location details travel in shortfalls_, which a caller
// has to read separately.
ManufacturingRefusedException::ManufacturingRefusedException(ManufacturingRefusal reason, std::vector<ComponentShortfall> shortfalls)
    : std::runtime_error(("The manufacturing entry was refused: " + reasonName(reason)).toStdString()),
      reason_(reason),
      shortfalls_(std::move(shortfalls)) {}

QString ManufacturingRefusedException::reasonName(ManufacturingRefusal reason) {
    switch (reason) {
        case ManufacturingRefusal::noComponents: return QStringLiteral("noComponents");
        case ManufacturingRefusal::nonPositiveQuantity: return QStringLiteral("nonPositiveQuantity");
        case ManufacturingRefusal::negativeAdditionalCost: return QStringLiteral("negativeAdditionalCost");
        case ManufacturingRefusal::componentIsFinishedItem: return QStringLiteral("componentIsFinishedItem");
        case ManufacturingRefusal::loop: return QStringLiteral("loop");
        case ManufacturingRefusal::duplicateNumber: return QStringLiteral("duplicateNumber");
        case ManufacturingRefusal::blankNumber: return QStringLiteral("blankNumber");
        case ManufacturingRefusal::componentShort: return QStringLiteral("componentShort");
    }
    // Reached only by a value outside the enumerators, and gives a null string.
    return {};
}

ManufacturingRepository::ManufacturingRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

// Returns nothing, so the writers go on unless the guard throws.
void ManufacturingRepository::requirePoster(std::int64_t operatorId, GuardedAction action) const {
    // The role comes from the guard: an inactive operator, someone other than the one signed in
    // and anyone in a year opened read-only all count as viewer.
    guard_.requireActing(operatorId, OperatorPermissions::requiredFor(action), action);
}

void ManufacturingRepository::saveBom(std::int64_t finishedItemId, const BigInt& batchQuantityMinor,
                                      const std::vector<BomLine>& components, std::int64_t operatorId) const {
    db_.onWorker([&] { requirePoster(operatorId, GuardedAction::changeBillsOfMaterials); });
    if (components.empty()) throw ManufacturingRefusedException(ManufacturingRefusal::noComponents);
    if (batchQuantityMinor <= 0) throw ManufacturingRefusedException(ManufacturingRefusal::nonPositiveQuantity);
    // Tested line by line before merging, since a sum could hide a bad line: 5 and -2 of one item
    // would merge into an acceptable 3.
    for (const BomLine& line : components) {
        if (line.quantityMinor <= 0) throw ManufacturingRefusedException(ManufacturingRefusal::nonPositiveQuantity);
    }
    Bom merged{batchQuantityMinor, {}};
    // Keeps the order in which components first occur. For example, 5 of item 7, 2 of item 9 and 3
    // of item 7 become 8 of item 7, then 2 of item 9.
    for (const BomLine& line : components) {
        auto same = std::find_if(merged.lines.begin(), merged.lines.end(),
                                 [&](const BomLine& m) { return m.componentItemId == line.componentItemId; });
        if (same == merged.lines.end()) {
            merged.lines.push_back(line);
        } else {
            same->quantityMinor += line.quantityMinor;
        }
    }
    std::vector<std::int64_t> componentIds;
    for (const BomLine& line : merged.lines) componentIds.push_back(line.componentItemId);

    db_.transaction([&] {
        // The item's previous lines are still in the graph at this point. They cannot cause a
        // refusal, because the walk ends as soon as it reaches the finished item and never follows
        // that item's own components.
        checkNoLoop(finishedItemId, componentIds);
        // Has to be read before the rows below are replaced: it supplies the audit entry's earlier
        // state and decides between "create" and "update".
        const std::optional<Bom> before = bomFor(finishedItemId);
        // Selected again because Bom does not carry the row's id.
        const auto existing = db_.billsOfMaterials().selectOne(QStringLiteral("WHERE finished_item_id = ?"), {finishedItemId});
        std::int64_t bomId = 0;
        if (!existing) {
            bomId = db_.billsOfMaterials().insert(BillsOfMaterialsCompanion::insert(finishedItemId, batchQuantityMinor));
        } else {
            bomId = existing->id;
            BillsOfMaterialsCompanion changes;
            changes.batchQuantityMinor = batchQuantityMinor;
            changes.updatedAt = clock_();
            db_.billsOfMaterials().update(changes, kById, {bomId});
            // The lines are replaced as a whole rather than compared, so a component missing from
            // the new list disappears from the bill.
            db_.bomComponents().deleteWhere(QStringLiteral("WHERE bom_id = ?"), {bomId});
        }
        for (const BomLine& line : merged.lines) {
            db_.bomComponents().insert(BomComponentsCompanion::insert(bomId, line.componentItemId, line.quantityMinor));
        }
        // Stays empty for a new bill, so only an update carries a "before" state.
        std::optional<Json> change;
        if (before) change = Json::object({{"before", bomSnapshot(finishedItemId, *before)}});
        AuditComplianceRepository(db_, clock_).logAction(before ? QStringLiteral("update") : QStringLiteral("create"),
                                                         bomSnapshot(finishedItemId, merged), bomId,
                                                         QStringLiteral("bill_of_materials"), operatorId, change);
    });
}

std::optional<Bom> ManufacturingRepository::bomFor(std::int64_t finishedItemId) const {
    return db_.onWorker([&]() -> std::optional<Bom> {
        const auto row = db_.billsOfMaterials().selectOne(QStringLiteral("WHERE finished_item_id = ?"), {finishedItemId});
        if (!row) return std::nullopt;
        Bom bom{row->batchQuantityMinor, {}};
        // Ordering by id gives the lines back in the order saveBom inserted them.
        for (const BomComponent& c : db_.bomComponents().select(QStringLiteral("WHERE bom_id = ? ORDER BY id"), {row->id})) {
            bom.lines.push_back({c.componentItemId, c.quantityMinor});
        }
        return bom;
    });
}

std::int64_t ManufacturingRepository::recordRun(const NewProductionRun& run) const {
    db_.onWorker([&] { requirePoster(run.operatorId, GuardedAction::recordProduction); });
    // The trimmed form is both compared and stored, so " 12 " and "12" count as the same run
    // number.
    const QString number = run.runNumber.trimmed();
    if (number.isEmpty()) throw ManufacturingRefusedException(ManufacturingRefusal::blankNumber);
    if (run.components.empty()) throw ManufacturingRefusedException(ManufacturingRefusal::noComponents);
    if (run.quantityMinor <= 0) throw ManufacturingRefusedException(ManufacturingRefusal::nonPositiveQuantity);
    for (const RunComponentInput& c : run.components) {
        if (c.quantityMinor <= 0) throw ManufacturingRefusedException(ManufacturingRefusal::nonPositiveQuantity);
    }
    // A cost left out is stored as zero and cannot be told apart later from one entered as zero.
    const BigInt additionalCost = run.additionalCostMinor.value_or(BigInt(0));
    if (additionalCost < 0) throw ManufacturingRefusedException(ManufacturingRefusal::negativeAdditionalCost);
    // Drops the time of day and builds midnight in local time. A run entered for 15:30 is stored,
    // and its stock tested, from 00:00 of that day.
    const QDateTime runDay(run.runDate.date(), QTime(0, 0));
    const QString narration = run.narration.trimmed();

    return db_.transaction([&] {
        if (db_.productionRuns().selectOne(QStringLiteral("WHERE run_number = ?"), {number})) {
            throw ManufacturingRefusedException(ManufacturingRefusal::duplicateNumber);
        }
        std::vector<std::int64_t> componentIds;
        for (const RunComponentInput& c : run.components) componentIds.push_back(c.stockItemId);
        checkNoLoop(run.finishedItemId, componentIds);
        // Tested before the run's own rows are written, so the stock compared does not yet include
        // what this run takes. It comes after the number and loop checks, so a shortage is
        // reported only when those have passed.
        std::vector<ComponentShortfall> short_ = shortfalls(run.components, runDay);
        if (!short_.empty()) throw ManufacturingRefusedException(ManufacturingRefusal::componentShort, std::move(short_));

        auto row = ProductionRunsCompanion::insert(number, runDay, run.finishedItemId, run.quantityMinor, run.finishedGodownId,
                                                   run.operatorId);
        row.additionalCostMinor = additionalCost;
        row.narration = narration.isEmpty() ? std::optional<QString>() : std::optional<QString>(narration);
        const std::int64_t runId = db_.productionRuns().insert(row);
        std::vector<DeltaSyncQueueRepository::RunComponent> components;
        // Lines are stored as entered, without merging; only the stock test adds up repeated pairs
        // of item and location.
        for (const RunComponentInput& c : run.components) {
            db_.productionRunComponents().insert(
                ProductionRunComponentsCompanion::insert(runId, c.stockItemId, c.godownId, c.quantityMinor));
            components.push_back({c.stockItemId, c.godownId, c.quantityMinor});
        }
        // The outbox payload is the audit payload with the run's id in front.
        const Json payload = DeltaSyncQueueRepository::productionRunPayload(runId, number, runDay, run.finishedItemId,
                                                                           run.quantityMinor, run.finishedGodownId,
                                                                           additionalCost, components);
        Json audit = payload;
        // The audit entry receives the run's id as its entity id, so the copy inside the payload
        // is removed.
        audit.erase("id");
        AuditComplianceRepository(db_, clock_).logAction(QStringLiteral("produce"), audit, runId,
                                                         QStringLiteral("production_run"), run.operatorId);
        // Read back because the outbox row needs the sync id, which is not among the values set on
        // the row above.
        const ProductionRun stored = db_.productionRuns().selectSingle(kById, {runId});
        DeltaSyncQueueRepository(db_).enqueue(stored.syncUuid, QStringLiteral("production_runs"), QStringLiteral("insert"), payload);
        // A set, so an item taken from several locations is listed once. The finished item is
        // added because the run changes its quantity too, and the refresh follows the inserts so
        // that it can count them.
        std::set<std::int64_t> moved(componentIds.begin(), componentIds.end());
        moved.insert(run.finishedItemId);
        StockQuantityCache::refresh(db_, moved);
        return runId;
    });
}

std::vector<ProductionRunSummary> ManufacturingRepository::runs() const {
    return db_.onWorker([&] {
        std::vector<ProductionRunSummary> result;
        // Run dates are stored at midnight, so runs of one day tie and the id settles their order.
        for (ProductionRun& run : db_.productionRuns().select(QStringLiteral("ORDER BY run_date DESC, id DESC"))) {
            result.push_back({std::move(run)});
        }
        return result;
    });
}

// Refuses a component that is the finished item or is itself made from it at any depth. If B is
// already made from A, saving A with component B walks from B to A and is refused as a loop. It
// reads the books, so writers call it inside their transaction.
void ManufacturingRepository::checkNoLoop(std::int64_t finishedItemId, const std::vector<std::int64_t>& componentIds) const {
    const MadeFrom graph = madeFrom();
    for (const std::int64_t component : componentIds) {
        // Comes first because leadsBack is also true when start and target are equal, which would
        // report the less exact reason "loop".
        if (component == finishedItemId) throw ManufacturingRefusedException(ManufacturingRefusal::componentIsFinishedItem);
        if (leadsBack(graph, component, finishedItemId)) throw ManufacturingRefusedException(ManufacturingRefusal::loop);
    }
}

// Edges run from a finished item to each of its direct components.
ManufacturingRepository::MadeFrom ManufacturingRepository::madeFrom() const {
    // Both what a bill of materials says and what a recorded run actually used: a run that took
    // B to make A keeps A in B's cost even after A's bill of materials drops B.
    MadeFrom graph;
    // Component rows know only their bill's id, so this map leads from there to the finished item;
    // a row whose bill is not found adds no edge.
    std::map<std::int64_t, std::int64_t> bomFinished;
    for (const BillsOfMaterial& bom : db_.billsOfMaterials().select()) bomFinished[bom.id] = bom.finishedItemId;
    for (const BomComponent& c : db_.bomComponents().select()) {
        const auto found = bomFinished.find(c.bomId);
        if (found != bomFinished.end()) graph[found->second].insert(c.componentItemId);
    }
    std::map<std::int64_t, std::int64_t> runFinished;
    for (const auto& row : db_.customSelect(QStringLiteral("SELECT id, finished_item_id FROM production_runs"))) {
        runFinished[row.at(0).integer()] = row.at(1).integer();
    }
    for (const auto& row : db_.customSelect(QStringLiteral("SELECT run_id, component_item_id FROM production_run_components"))) {
        const auto found = runFinished.find(row.at(0).integer());
        if (found != runFinished.end()) graph[found->second].insert(row.at(1).integer());
    }
    return graph;
}

// Depth-first search with its own stack, so a long chain of items does not deepen the call stack.
// The visited set expands a shared component once and makes the walk end even if the stored data
// already holds a cycle.
bool ManufacturingRepository::leadsBack(const MadeFrom& graph, std::int64_t start, std::int64_t target) {
    std::vector<std::int64_t> stack{start};
    std::set<std::int64_t> visited;
    while (!stack.empty()) {
        const std::int64_t id = stack.back();
        stack.pop_back();
        if (id == target) return true;
        if (!visited.insert(id).second) continue;
        const auto next = graph.find(id);
        if (next != graph.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
    }
    return false;
}

std::vector<ComponentShortfall> ManufacturingRepository::shortfalls(const std::vector<RunComponentInput>& components,
                                                                    const QDateTime& runDate) const {
    // The whole need of each item at each location, in the order the pairs first occur.
    std::vector<ComponentShortfall> needs;
    std::set<std::int64_t> itemIds;
    for (const RunComponentInput& c : components) {
        itemIds.insert(c.stockItemId);
        auto same = std::find_if(needs.begin(), needs.end(), [&](const ComponentShortfall& n) {
            return n.stockItemId == c.stockItemId && n.godownId == c.godownId;
        });
        if (same == needs.end()) {
            // The zero is a placeholder until the replay below fills in the available quantity.
            needs.push_back({c.stockItemId, c.godownId, c.quantityMinor, 0});
        } else {
            // Two lines of 6 from a location holding 10 would each pass alone; summed, the need of
            // 12 is found short.
            same->neededMinor += c.quantityMinor;
        }
    }
    // Asks for the lowest balance from the run date onwards, not the balance on that day. With 10
    // in stock on the run date and 7 leaving two days later, the lowest is 3, so a run needing 5
    // is refused.
    const auto replayed = LocationStockEngine::replayAll(db_, {.stockItemIds = itemIds, .lowestFrom = runDate});
    std::vector<ComponentShortfall> result;
    for (ComponentShortfall& need : needs) {
        const auto item = replayed.find(need.stockItemId);
        // An item or location without a replayed balance counts as holding nothing.
        need.availableMinor = item == replayed.end() ? BigInt(0) : item->second.lowestByGodown.valueOr0(need.godownId);
        // A need equal to what is available passes, so a run may empty a location.
        if (need.availableMinor < need.neededMinor) result.push_back(std::move(need));
    }
    return result;
}
