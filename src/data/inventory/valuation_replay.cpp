/*
 * Turns a stock book held in memory into one replay result for each item valued. The requested
 * items are widened by the components of their runs and put components first, because run charges
 * are shared: each item's replay commits its charges before the next one starts, and a finished
 * item's receipt is costed from them. Each item's sources are gathered and sorted once, then cast
 * into the number type of the replay, checked 64-bit first and big integers after an overflow. The
 * item's costing method decides which replay consumes the movements.
 */
#include "data/inventory/valuation_replay.h"

#include "data/inventory/checked_int64.h"
#include "data/inventory/fifo_replay.h"
#include "data/inventory/location_replay.h"
#include "data/inventory/replay_totals.h"
#include "data/inventory/weighted_average_replay.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace {

// One item's side of a production run: positive for the finished item, negative for a component.
// The run id links both sides to the same entry in the run charges.
struct ProductionMove {
    MovementKind kind = MovementKind::productionIn;
    StockInstant date;
    std::int64_t quantity = 0;
    std::int64_t runId = 0;
};

// Everything of one item the valuation reads, in the order gathered.
struct ItemSources {
    // The pointers here and in the opening layers lead into the book, so the book must stay alive
    // and unchanged until the replay is done.
    std::vector<const StockBook::VoucherLine*> voucherLines;
    std::vector<ProductionMove> production;
    std::vector<const StockBook::OpeningLayer*> openingLayers;
    // Held by value, since these are moved out of the location replay's result, which is gone by
    // the time the items are valued.
    std::vector<StockCountDifference> countDifferences;
};

// A movement in its place in the order, before it is cast in the replay's number type.
struct Gathered {
    MovementKind kind = MovementKind::purchase;
    StockInstant date;
    std::int64_t quantity = 0;
    // A count's difference, which need not fit 64 bits; null for every other movement.
    const BigInt* countQuantity = nullptr;
    // Set for voucher lines alone; production and counts carry no rate, so the replay has to find
    // their cost itself.
    std::optional<std::int64_t> rate;
    std::optional<std::int64_t> runId;
    const StockBook::Batch* batch = nullptr;
    // Voucher lines before production before counts when all else is equal; then voucher lines
    // by line id and the others in the order gathered. The book's voucher lines may come in any
    // order: the id settles ties as the file's date order would.
    std::uint8_t source = 0;
    // The line id for voucher lines, and 0 for production and counts, whose ties therefore fall
    // through to the position.
    std::int64_t sequence = 0;
    // The place gathered, for books built by hand without line ids.
    std::size_t position = 0;
};

// Voucher lines first, then production, then counts; sorted by day, same-day rank, moment,
// source and sequence.
std::vector<Gathered> gatherSorted(const ItemSources& sources, std::vector<BigInt>& countQuantities) {
    std::vector<Gathered> list;
    // Opening layers are left out of the sum because they are not sorted with the rest; the
    // movement list puts them in front later.
    list.reserve(sources.voucherLines.size() + sources.production.size() + sources.countDifferences.size());
    std::size_t position = 0;
    for (const auto* line : sources.voucherLines) {
        list.push_back(Gathered{movementKindOf(line->voucherType, line->quantityMinor), line->voucherDate, line->quantityMinor, nullptr,
                                line->rateMinor, std::nullopt, &line->batch, 0, line->id, position++});
    }
    for (const auto& move : sources.production) {
        list.push_back(Gathered{move.kind, move.date, move.quantity, nullptr, std::nullopt, move.runId, nullptr, 1, 0, position++});
    }
    countQuantities.clear();
    // Needed for correctness, not only speed: the entries below keep pointers to elements of this
    // vector, and a reallocation would leave them dangling. Each difference adds at most one
    // element, so the reserved size is never exceeded. Clearing the vector ends the pointers of
    // the list gathered before, which the caller has dropped by then.
    countQuantities.reserve(sources.countDifferences.size());
    for (const auto& difference : sources.countDifferences) {
        BigInt quantity = difference.differenceMinor();
        // A count that agrees with the books moves nothing and gets no entry.
        if (quantity == 0) continue;
        countQuantities.push_back(std::move(quantity));
        list.push_back(Gathered{MovementKind::count, difference.countDate, 0, &countQuantities.back(), std::nullopt, std::nullopt,
                                nullptr, 2, 0, position++});
    }
    // The day is compared before the moment, so a purchase entered at 17:00 still comes before a
    // sale made at 09:00 the same day. The moment only orders movements of equal rank. The
    // position differs for every entry, so no two compare equal and the unstable sort gives the
    // same result each time.
    const auto comesBefore = [](const Gathered& a, const Gathered& b) {
        if (a.date.localDay() != b.date.localDay()) return a.date.localDay() < b.date.localDay();
        if (sameDayRank(a.kind) != sameDayRank(b.kind)) return sameDayRank(a.kind) < sameDayRank(b.kind);
        if (a.date != b.date) return a.date < b.date;
        if (a.source != b.source) return a.source < b.source;
        if (a.sequence != b.sequence) return a.sequence < b.sequence;
        return a.position < b.position;
    };
    // Lines written in date order, the usual case, need no sort.
    if (!std::is_sorted(list.begin(), list.end(), comesBefore)) std::sort(list.begin(), list.end(), comesBefore);
    return list;
}

// Casts the gathered movements into the number type N and marks each as inside or outside the
// period. It runs inside the caller's try block, so an overflow while casting or splitting also
// leads to the second pass in BigInt.
template <class N>
class MovementList {
public:
    MovementList(const std::optional<ValuationPeriod>& period, const StockInstant& epoch) : period_(period), epoch_(epoch) {}

    // Opening stock in front, unsorted, then the sorted movements.
    std::vector<ValuationMovement<N>> build(const StockBook::Item& item, const ItemSources& sources,
                                            const std::vector<Gathered>& sorted) const {
        std::vector<ValuationMovement<N>> list;
        // Without opening layers the split adds at most two movements, hence the floor of 2.
        list.reserve(sorted.size() + std::max<std::size_t>(sources.openingLayers.size(), 2));
        // Opening layers take precedence: when there are some, the item's own opening quantity and
        // value are not read.
        if (!sources.openingLayers.empty()) {
            for (const auto* layer : sources.openingLayers) {
                list.push_back(movement(MovementKind::purchase, layer->layerDate, N(layer->quantityMinor), N(layer->rateMinor),
                                        std::nullopt, &layer->batch));
            }
        } else {
            addOpeningSplit(item, list);
        }
        for (const Gathered& g : sorted) {
            // The plain quantity of a count entry is a placeholder 0; its real figure is behind
            // the pointer.
            const N quantity = g.countQuantity ? numberFromBigInt<N>(*g.countQuantity) : N(g.quantity);
            const std::optional<N> rate = g.rate ? std::optional<N>(N(*g.rate)) : std::nullopt;
            list.push_back(movement(g.kind, g.date, quantity, rate, g.runId, g.batch));
        }
        return list;
    }

private:
    // The opening value spread over the opening quantity in whole minor units: the remainder
    // goes to as many units one minor unit dearer, so the layers add up to the value exactly.
    // The quotient is floored: with a negative value a truncated quotient leaves a negative
    // remainder, and the split would hold one unit more than the opening quantity.
    void addOpeningSplit(const StockBook::Item& item, std::vector<ValuationMovement<N>>& list) const {
        // A quantity of 3 worth 100 gives rate 33 and remainder 1: one unit at 34 and two at 33,
        // together 100. A value of -100 gives rate -34 and remainder 2: two units at -33 and one
        // at -34, together -100.
        const N quantity = numberFromBigInt<N>(item.openingQtyMinor);
        const N value = numberFromBigInt<N>(item.openingValueMinor);
        N rate(0);
        N remainder(0);
        // Guards the division; at a quantity of zero or less the rate and the remainder both stay
        // 0.
        if (quantity > N(0)) {
            rate = flooredQuotient(value, quantity);
            remainder = value - rate * quantity;
        }
        if (remainder > N(0)) list.push_back(movement(MovementKind::purchase, epoch_, remainder, rate + N(1), std::nullopt, nullptr));
        // The remainder is smaller than any positive quantity, so this part is skipped only when
        // the opening quantity is 0.
        if (quantity - remainder != N(0)) {
            list.push_back(movement(MovementKind::purchase, epoch_, quantity - remainder, rate, std::nullopt, nullptr));
        }
    }

    ValuationMovement<N> movement(MovementKind kind, const StockInstant& date, N quantity, std::optional<N> rate,
                                  std::optional<std::int64_t> runId, const StockBook::Batch* batch) const {
        // Without a period everything counts as inside. A movement outside it is still replayed,
        // since it shapes the stock and rates that later ones meet; only the flag differs.
        return ValuationMovement<N>{kind, date, std::move(quantity), std::move(rate), runId, batch,
                                    !period_ || period_->contains(date)};
    }

    // A reference, so the list must not outlive the caller's optional; replayIn uses it as a
    // temporary within one statement.
    const std::optional<ValuationPeriod>& period_;
    StockInstant epoch_;
};

// Replays one item in one number type. The sorted list is independent of that type, so a second
// attempt can use it again.
template <class N>
ItemReplay replayIn(const StockBook::Item& item, const ItemSources& sources, const std::vector<Gathered>& sorted,
                    const std::optional<ValuationPeriod>& period, const StockInstant& epoch, RunCharges& runCharges,
                    LocalDayCache* layerDates) {
    const auto movements = MovementList<N>(period, epoch).build(item, sources, sorted);
    ReplayTotals<N> totals(runCharges);
    // The weighted average keeps no layers and so has no use for the layer dates.
    ItemReplay replay = item.costingMethod == CostingMethod::weightedAverage ? WeightedAverageReplay::run(movements, totals)
                                                                              : FifoReplay::run(movements, totals, layerDates);
    // Written back only once the replay has finished. An overflow thrown during the replay skips
    // this step, so the second pass does not add the same charges twice.
    totals.commitRunCharges(runCharges);
    return replay;
}

// Every component before any item made from it; a loop among the runs is cut where it closes.
std::vector<StockBook::Item> componentsFirst(const std::vector<StockBook::Item>& items, const std::vector<StockBook::Run>& runs) {
    // Without runs no item's cost depends on another's, so the given order stands.
    if (runs.empty()) return items;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> componentsOf;
    for (const auto& run : runs) {
        auto& components = componentsOf[run.finishedItemId];
        for (const auto& component : run.components) {
            if (std::find(components.begin(), components.end(), component.componentItemId) == components.end()) {
                components.push_back(component.componentItemId);
            }
        }
    }
    std::unordered_map<std::int64_t, const StockBook::Item*> byId;
    std::vector<std::int64_t> ids;
    for (const auto& item : items) {
        // The first row of a repeated id wins, and the item is valued once.
        if (byId.emplace(item.id, &item).second) ids.push_back(item.id);
    }
    // Starting from the lowest id makes the visiting order, and with it the place where a loop is
    // cut, independent of the order in which the items were asked for.
    std::sort(ids.begin(), ids.end());

    enum class Mark { visiting, done };
    std::unordered_map<std::int64_t, Mark> marks;
    std::vector<StockBook::Item> ordered;
    ordered.reserve(ids.size());
    // Depth first, adding an item after its components: if 1 is made from 5 and 5 from 3, the
    // result is 3, 5, 1. An item is marked before its components are visited, so a loop ends: with
    // 1 and 2 made from each other, 2 finds 1 already marked, is added first, and 1 follows.
    std::function<void(std::int64_t)> visit = [&](std::int64_t id) {
        if (marks.contains(id)) return;
        marks[id] = Mark::visiting;
        if (const auto found = componentsOf.find(id); found != componentsOf.end()) {
            for (const std::int64_t component : found->second) {
                // A component without a row is passed over; looking it up below would throw.
                if (byId.contains(component)) visit(component);
            }
        }
        marks[id] = Mark::done;
        ordered.push_back(*byId.at(id));
    };
    for (const std::int64_t id : ids) visit(id);
    return ordered;
}

}  // namespace

std::vector<StockBook::Item> ValuationReplay::withComponents(const StockBook& book, const std::vector<StockBook::Item>& items) {
    if (book.runs.empty()) return items;
    std::vector<std::int64_t> order;
    std::unordered_set<std::int64_t> chosen;
    for (const auto& item : items) {
        if (chosen.insert(item.id).second) order.push_back(item.id);
    }
    // Repeats until a pass adds nothing, because a run already passed may make an item added
    // later. With the runs "B from C" and "A from B" in that order and A asked for, the first pass
    // adds B, the second C, and the third ends the loop. Each id is inserted once, so loops among
    // the runs end too.
    for (bool added = true; added;) {
        added = false;
        for (const auto& run : book.runs) {
            if (!chosen.contains(run.finishedItemId)) continue;
            for (const auto& component : run.components) {
                if (chosen.insert(component.componentItemId).second) {
                    order.push_back(component.componentItemId);
                    added = true;
                }
            }
        }
    }
    std::unordered_map<std::int64_t, const StockBook::Item*> rows;
    // Inserted before the caller's rows; emplace keeps the first, so the book's row wins where
    // both exist.
    for (const auto& item : book.items) rows.emplace(item.id, &item);
    // An item asked for keeps its own row when the book has none, so it is still valued.
    for (const auto& item : items) rows.emplace(item.id, &item);
    std::vector<StockBook::Item> widened;
    widened.reserve(order.size());
    for (const std::int64_t id : order) {
        if (const auto found = rows.find(id); found != rows.end()) widened.push_back(*found->second);
    }
    return widened;
}

std::map<std::int64_t, ItemReplay> ValuationReplay::replayAll(const StockBook& book, const std::vector<StockBook::Item>& items,
                                                              const std::optional<ValuationPeriod>& period, Layers layers) {
    std::map<std::int64_t, ItemReplay> result;
    if (items.empty()) return result;
    const std::vector<StockBook::Item> ordered = componentsFirst(withComponents(book, items), book.runs);

    std::unordered_map<std::int64_t, ItemSources> sources;
    sources.reserve(ordered.size());
    // Creates an entry even for an item without movements, so the lookup with at() below succeeds
    // and a null from sourcesOf means the item is not being valued.
    for (const auto& item : ordered) sources[item.id];
    const auto sourcesOf = [&sources](std::int64_t itemId) -> ItemSources* {
        const auto found = sources.find(itemId);
        return found == sources.end() ? nullptr : &found->second;
    };
    for (const auto& line : book.voucherLines) {
        if (auto* s = sourcesOf(line.stockItemId)) s->voucherLines.push_back(&line);
    }
    RunCharges runCharges;
    for (const auto& run : book.runs) {
        // Recorded for every run, even one whose finished item is not valued, since a valued
        // component may be used up in it. The additional cost is the starting charge.
        runCharges[run.id] = BigInt(run.additionalCostMinor);
        if (auto* s = sourcesOf(run.finishedItemId)) {
            s->production.push_back(ProductionMove{MovementKind::productionIn, run.runDate, run.quantityMinor, run.id});
        }
        for (const auto& component : run.components) {
            if (auto* s = sourcesOf(component.componentItemId)) {
                s->production.push_back(ProductionMove{MovementKind::productionOut, run.runDate, -component.quantityMinor, run.id});
            }
        }
    }
    for (const auto& layer : book.openingLayers) {
        if (auto* s = sourcesOf(layer.stockItemId)) s->openingLayers.push_back(&layer);
    }
    // The location replay serves only the count differences here, so without count lines it is not
    // run.
    if (!book.countLines.empty()) {
        for (auto& [itemId, stock] : LocationReplay::replay(book, ordered)) {
            if (auto* s = sourcesOf(itemId)) s->countDifferences = std::move(stock.countDifferences);
        }
    }

    const StockInstant epoch = StockInstant::epoch();
    // Lives outside the loop because each sorted list points into it; it is refilled for every
    // item.
    std::vector<BigInt> countQuantities;
    LocalDayCache dates;
    LocalDayCache* layerDates = layers == Layers::kept ? &dates : nullptr;
    for (const auto& item : ordered) {
        const ItemSources& itemSources = sources.at(item.id);
        const std::vector<Gathered> sorted = gatherSorted(itemSources, countQuantities);
        // The choice is made per item: an overflow in one sends only that item to BigInt, and the
        // next starts again in checked 64-bit numbers.
        try {
            result[item.id] = replayIn<CheckedInt64>(item, itemSources, sorted, period, epoch, runCharges, layerDates);
        } catch (const Int64Overflow&) {
            result[item.id] = replayIn<BigInt>(item, itemSources, sorted, period, epoch, runCharges, layerDates);
        }
    }
    return result;
}
