#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/rbac/guarded_action.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

class AccessGuard;

// One component of a bill of materials: how much of an item one batch takes.
struct BomLine {
    std::int64_t componentItemId = 0;
    BigInt quantityMinor;
    bool operator==(const BomLine&) const = default;
};

// A finished item's bill of materials as stored.
struct Bom {
    // How much of the finished item one batch makes.
    BigInt batchQuantityMinor;
    std::vector<BomLine> lines;

    // The lines needed to make `quantityMinor`: each line times quantity over batch, half rounded
    // up, and never below 1.
    std::vector<BomLine> scaledTo(const BigInt& quantityMinor) const;
    bool operator==(const Bom&) const = default;
};

// One component of a production run: taken from one location.
struct RunComponentInput {
    std::int64_t stockItemId = 0;
    std::int64_t godownId = 0;
    BigInt quantityMinor;
    bool operator==(const RunComponentInput&) const = default;
};

// A component a location cannot supply, with the run's whole need of it there.
struct ComponentShortfall {
    std::int64_t stockItemId = 0;
    std::int64_t godownId = 0;
    BigInt neededMinor;
    BigInt availableMinor;
    bool operator==(const ComponentShortfall&) const = default;
};

struct ProductionRunSummary {
    ProductionRun run;
    bool operator==(const ProductionRunSummary&) const = default;
};

// Why a bill of materials or a run was refused, in the order the checks run.
enum class ManufacturingRefusal {
    noComponents,
    nonPositiveQuantity,
    negativeAdditionalCost,
    componentIsFinishedItem,
    loop,
    duplicateNumber,
    blankNumber,
    componentShort,
};

class ManufacturingRefusedException : public std::runtime_error {
public:
    explicit ManufacturingRefusedException(ManufacturingRefusal reason, std::vector<ComponentShortfall> shortfalls = {});
    ManufacturingRefusal reason() const { return reason_; }
    // Every short component and location; empty for the other reasons.
    const std::vector<ComponentShortfall>& shortfalls() const { return shortfalls_; }
    static QString reasonName(ManufacturingRefusal reason);

private:
    ManufacturingRefusal reason_;
    std::vector<ComponentShortfall> shortfalls_;
};

// What a run records.
struct NewProductionRun {
    QString runNumber;
    QDateTime runDate;
    std::int64_t finishedItemId = 0;
    BigInt quantityMinor;
    std::int64_t finishedGodownId = 0;
    std::vector<RunComponentInput> components;
    std::optional<BigInt> additionalCostMinor;
    QString narration;
    std::int64_t operatorId = 0;
};

// Bills of materials and production runs. Neither may make an item part of its own cost, whether
// through a bill of materials or through a run already recorded; a run may not take more of a
// component than its location holds on the run date or on any later day. Every check that
// depends on the books reads inside the write transaction, so a run is tested against the books
// as they stand when it is written and two tabs cannot both take the last units.
class ManufacturingRepository {
public:
    ManufacturingRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // Creates or replaces, under the same id, the finished item's bill of materials. Repeated
    // components are merged into one line with the summed quantity.
    void saveBom(std::int64_t finishedItemId, const BigInt& batchQuantityMinor, const std::vector<BomLine>& components,
                 std::int64_t operatorId) const;
    // Lines in stored order; nothing when the item has none.
    std::optional<Bom> bomFor(std::int64_t finishedItemId) const;

    // Records the run with its components, audit row, outbox row and the refreshed cached
    // quantities of every item it moves; gives its id.
    std::int64_t recordRun(const NewProductionRun& run) const;

    // Newest run date first; runs of one date, the latest recorded first.
    std::vector<ProductionRunSummary> runs() const;

private:
    using MadeFrom = std::map<std::int64_t, std::set<std::int64_t>>;

    void requirePoster(std::int64_t operatorId, GuardedAction action) const;
    void checkNoLoop(std::int64_t finishedItemId, const std::vector<std::int64_t>& componentIds) const;
    MadeFrom madeFrom() const;
    static bool leadsBack(const MadeFrom& graph, std::int64_t start, std::int64_t target);
    std::vector<ComponentShortfall> shortfalls(const std::vector<RunComponentInput>& components, const QDateTime& runDate) const;

    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
