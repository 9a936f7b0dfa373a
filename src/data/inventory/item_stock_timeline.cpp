/*
 * Keeps, for each location of one item, its movements with the balance after each, so that one
 * more movement can be slotted in and the lowest balance read without a full replay. The
 * constructor appends and add inserts; the binary searches rely on the steps staying in
 * comesBefore order.
 */
#include "data/inventory/item_stock_timeline.h"

#include "data/inventory/checked_int64.h"

#include <algorithm>

// Movements must arrive already sorted, as they are only appended. An opening quantity at a
// location throws Int64Overflow if it does not fit 64 bits.
ItemStockTimeline::ItemStockTimeline(const StockBook::Item& item, const std::vector<LocationReplay::Movement>& movements) {
    if (!item.openingQtyMinor.is_zero()) {
        if (item.openingGodownId) {
            locationFor(*item.openingGodownId).opening = CheckedInt64::fromBigInt(item.openingQtyMinor).value();
        } else {
            unassignedOpening_ = item.openingQtyMinor;
        }
    }
    for (const LocationReplay::Movement& movement : movements) {
        Location& location = locationFor(movement.godownId);
        const Wide before = location.closing();
        // A count states the balance itself; other movements add to the one before.
        location.steps.push_back(Step{movement, movement.isCount() ? Wide(movement.quantity) : before + movement.quantity});
    }
}

ItemStockTimeline::Location& ItemStockTimeline::locationFor(std::int64_t godownId) {
    for (Location& location : locations_) {
        if (location.godownId == godownId) return location;
    }
    locations_.push_back(Location{godownId, 0, {}});
    return locations_.back();
}

// Unlike locationFor, this creates nothing, so asking about an unknown location leaves the
// timeline unchanged.
const ItemStockTimeline::Location* ItemStockTimeline::find(std::int64_t godownId) const {
    for (const Location& location : locations_) {
        if (location.godownId == godownId) return &location;
    }
    return nullptr;
}

void ItemStockTimeline::add(const LocationReplay::Movement& movement) {
    Location& location = locationFor(movement.godownId);
    auto& steps = location.steps;
    const auto at = std::upper_bound(steps.begin(), steps.end(), movement,
                                     [](const LocationReplay::Movement& m, const Step& s) { return LocationReplay::comesBefore(m, s.movement); });
    const Wide before = at == steps.begin() ? location.opening : std::prev(at)->after;
    const Wide after = movement.isCount() ? Wide(movement.quantity) : before + movement.quantity;
    auto next = steps.insert(at, Step{movement, after});
    const Wide shift = after - before;
    // Later balances move by the same shift, up to the next count, which fixes its balance
    // regardless. With opening 10, then −4 and a count of 8, adding +3 first turns 6 into 9 and
    // leaves the 8.
    for (++next; next != steps.end() && !next->movement.isCount(); ++next) next->after += shift;
}

BigInt ItemStockTimeline::lowestFrom(std::int64_t godownId, std::int64_t day) const {
    const Location* location = find(godownId);
    if (!location) return 0;
    const auto& steps = location->steps;
    // The first movement after the day; the balance before it is where the lowest starts.
    const auto first = std::upper_bound(steps.begin(), steps.end(), day,
                                        [](std::int64_t d, const Step& s) { return d < s.movement.date.localDay(); });
    // With opening 10, −4 on day 1 and −5 on day 2, asking from day 1 starts at 6 and finds 1.
    Wide lowest = first == steps.begin() ? location->opening : std::prev(first)->after;
    for (auto it = first; it != steps.end(); ++it) lowest = std::min(lowest, it->after);
    return toBigInt(lowest);
}

BigInt ItemStockTimeline::totalMinor() const {
    Wide total = 0;
    for (const Location& location : locations_) total += location.closing();
    return unassignedOpening_ + toBigInt(total);
}
