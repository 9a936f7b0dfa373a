/*
 * Turns voucher lines, transfers, runs and count lines into movements, sorts them and carries a
 * running balance per location through them. `replay` walks the book once, hands each movement to
 * its item's list, and then replays the items one by one. `movementsOf` gathers and sorts one
 * item's movements with the same collector and comparison, so both follow one order.
 */
#include "data/inventory/location_replay.h"

#include "data/inventory/checked_int64.h"

#include <algorithm>
#include <unordered_map>

namespace {

using Event = LocationReplay::Movement;
using Source = LocationReplay::Movement::Source;

bool comesBefore(const Event& a, const Event& b) { return LocationReplay::comesBefore(a, b); }

// Sums of 64-bit quantities cannot leave 128 bits for any number of events a file can hold.
using Wide = __int128;

// Balances by location in first-touched order; a handful of locations, so a list is fastest.
class Balances {
public:
    // The pointer goes into `entries_`, so a later `set` that adds a location can leave it
    // dangling.
    Wide* find(std::int64_t godownId) {
        for (auto& [id, quantity] : entries_) {
            if (id == godownId) return &quantity;
        }
        return nullptr;
    }
    Wide valueOr0(std::int64_t godownId) {
        const Wide* found = find(godownId);
        return found ? *found : 0;
    }
    void set(std::int64_t godownId, Wide quantity) {
        if (Wide* found = find(godownId)) {
            *found = quantity;
        } else {
            entries_.emplace_back(godownId, quantity);
        }
    }
    GodownQuantities toQuantities() const {
        std::vector<GodownQuantities::Entry> entries;
        entries.reserve(entries_.size());
        for (const auto& [id, quantity] : entries_) entries.emplace_back(id, toBigInt(quantity));
        return GodownQuantities(std::move(entries));
    }

private:
    std::vector<std::pair<std::int64_t, Wide>> entries_;
};

Event eventOf(const StockBook::VoucherLine& line) { return LocationReplay::movementOf(line); }

ItemLocationStock replayItem(const StockBook::Item& item, std::vector<Event>& events, std::optional<std::int64_t> thresholdDay) {
    if (!std::is_sorted(events.begin(), events.end(), comesBefore)) std::sort(events.begin(), events.end(), comesBefore);
    ItemLocationStock result;
    Balances balances;
    const Wide opening = CheckedInt64::fromBigInt(item.openingQtyMinor).value();
    if (opening != 0) {
        if (item.openingGodownId) {
            balances.set(*item.openingGodownId, opening);
        } else {
            // Kept out of the location balances, so in this case they do not add up to the item's
            // whole quantity by themselves.
            result.unassignedOpeningMinor = item.openingQtyMinor;
        }
    }
    std::optional<Balances> lowest;
    for (const Event& event : events) {
        // The copy is made just before the first movement after the threshold day, so it holds the
        // balances at that day's end. With a threshold of day 10, a balance of 5, then -8 on day
        // 11 and +10 on day 12, the balance runs 5, -3, 7 and the lowest is -3.
        if (thresholdDay && !lowest && event.date.localDay() > *thresholdDay) lowest = balances;
        const Wide before = balances.valueOr0(event.godownId);
        Wide after = 0;
        if (event.isCount()) {
            result.countDifferences.push_back(StockCountDifference{event.sourceId, item.id, event.date, toBigInt(before),
                                                                   BigInt(event.quantity)});
            after = event.quantity;
        } else {
            after = before + event.quantity;
        }
        balances.set(event.godownId, after);
        // A location first touched after the threshold day has no entry yet and counts as 0, so a
        // first receipt of 4 adds none, while a first issue of 4 sets -4.
        if (lowest && after < lowest->valueOr0(event.godownId)) lowest->set(event.godownId, after);
    }
    // No movement falls after the threshold day, so the closing balances are also the lowest.
    if (thresholdDay && !lowest) lowest = balances;
    result.balanceByGodown = balances.toQuantities();
    if (lowest) result.lowestByGodown = lowest->toQuantities();
    return result;
}

}  // namespace

namespace {

// Every movement of the book's items, each pushed through `add(itemId, movement)`.
template <typename Add>
void collectMovements(const StockBook& book, const Add& add) {
    for (const auto& line : book.voucherLines) {
        add(line.stockItemId, eventOf(line));
    }
    for (const auto& transfer : book.transfers) {
        // One transfer gives two movements: 5 moved from location 1 to 2 is -5 at 1 and +5 at 2.
        add(transfer.stockItemId,
            Event{transfer.transferDate, transfer.id, 0, transfer.fromGodownId, -transfer.quantityMinor, Source::transfer});
        add(transfer.stockItemId,
            Event{transfer.transferDate, transfer.id, 0, transfer.toGodownId, transfer.quantityMinor, Source::transfer});
    }
    for (const auto& run : book.runs) {
        add(run.finishedItemId, Event{run.runDate, run.id, 0, run.finishedGodownId, run.quantityMinor, Source::production});
        for (const auto& component : run.components) {
            add(component.componentItemId,
                Event{run.runDate, run.id, 0, component.godownId, -component.quantityMinor, Source::production});
        }
    }
    for (const auto& line : book.countLines) {
        // The quantity here is what was found, not a change. Lines of one count share its id, so
        // the line id goes along to settle their order.
        add(line.stockItemId, Event{line.countDate, line.countId, line.id, line.godownId, line.countedQuantityMinor, Source::count});
    }
}

}  // namespace

std::map<std::int64_t, ItemLocationStock> LocationReplay::replay(const StockBook& book, const std::vector<StockBook::Item>& items,
                                                                 std::optional<StockInstant> lowestFrom) {
    std::unordered_map<std::int64_t, std::size_t> indexOf;
    for (std::size_t i = 0; i < items.size(); ++i) indexOf.emplace(items[i].id, i);
    std::vector<std::vector<Event>> events(items.size());
    collectMovements(book, [&](std::int64_t itemId, Event event) {
        const auto found = indexOf.find(itemId);
        // A run can bring movements of items that were not asked for, and these are dropped here.
        if (found != indexOf.end()) events[found->second].push_back(event);
    });

    std::optional<std::int64_t> thresholdDay;
    if (lowestFrom) thresholdDay = lowestFrom->localDay();
    std::map<std::int64_t, ItemLocationStock> result;
    for (std::size_t i = 0; i < items.size(); ++i) result[items[i].id] = replayItem(items[i], events[i], thresholdDay);
    return result;
}

bool LocationReplay::precedes(const StockBook::VoucherLine& a, const StockBook::VoucherLine& b) {
    return comesBefore(eventOf(a), eventOf(b));
}

// Days are compared before moments, so a receipt of 5 at 17:00 goes before an issue of 5 at 09:00
// that day, and the balance runs 5, 0 rather than -5, 0.
bool LocationReplay::comesBefore(const Movement& a, const Movement& b) {
    if (a.date.localDay() != b.date.localDay()) return a.date.localDay() < b.date.localDay();
    if (a.isCount() != b.isCount()) return !a.isCount();
    if (a.isOutflow() != b.isOutflow()) return !a.isOutflow();
    if (a.date != b.date) return a.date < b.date;
    // Uses the numbers given in `Source`, so renumbering them changes the replay order.
    if (a.source != b.source) return a.source < b.source;
    if (a.sourceId != b.sourceId) return a.sourceId < b.sourceId;
    return a.countLineId < b.countLineId;
}

LocationReplay::Movement LocationReplay::movementOf(const StockBook::VoucherLine& line) {
    return Movement{line.voucherDate, line.id, 0, line.godownId, line.quantityMinor, Movement::Source::voucherLine};
}

std::vector<LocationReplay::Movement> LocationReplay::movementsOf(const StockBook& book, std::int64_t itemId) {
    std::vector<Movement> movements;
    collectMovements(book, [&](std::int64_t id, Movement movement) {
        if (id == itemId) movements.push_back(movement);
    });
    // Stable, so movements that tie, such as two components of one run with the same item, keep
    // the order they were collected in.
    std::stable_sort(movements.begin(), movements.end(), comesBefore);
    return movements;
}
