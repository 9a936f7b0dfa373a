#pragma once

#include "core/money/big_int.h"
#include "data/inventory/location_replay.h"
#include "data/inventory/stock_book.h"

#include <cstdint>
#include <optional>
#include <vector>

// One item's movements at each location in the location replay's order, each with the balance it
// leaves, kept up to date as movements are added. It answers what a posting asks of the replay
// (the lowest balance a location reaches from the end of a day on, and the item's quantity now)
// by looking only at what follows that day, instead of replaying the whole history each time.
//
// Built from the same movements as `LocationReplay` and giving the same figures; a location's
// balances are independent of every other location's, so each is kept on its own.
class ItemStockTimeline {
public:
    // `movements` are the item's, in the replay's order (`LocationReplay::movementsOf`).
    ItemStockTimeline(const StockBook::Item& item, const std::vector<LocationReplay::Movement>& movements);

    // Takes a new movement of this item at its place; only the balances after it, up to the next
    // count at its location (which sets the balance afresh), change.
    void add(const LocationReplay::Movement& movement);

    // As `ItemLocationStock::lowestByGodown.valueOr0` of a replay with lowest balances from the
    // end of local day `day` on.
    BigInt lowestFrom(std::int64_t godownId, std::int64_t day) const;
    // As `ItemLocationStock::totalMinor` of a replay.
    BigInt totalMinor() const;

private:
    // Sums of 64-bit quantities cannot leave 128 bits for any number of movements a file holds.
    using Wide = __int128;

    struct Step {
        LocationReplay::Movement movement;
        Wide after = 0;
    };

    struct Location {
        std::int64_t godownId = 0;
        Wide opening = 0;
        std::vector<Step> steps;

        Wide closing() const { return steps.empty() ? opening : steps.back().after; }
    };

    Location& locationFor(std::int64_t godownId);
    const Location* find(std::int64_t godownId) const;

    BigInt unassignedOpening_;
    std::vector<Location> locations_;
};
