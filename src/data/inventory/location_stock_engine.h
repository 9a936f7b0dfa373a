#pragma once

#include "data/inventory/godown_quantities.h"
#include "data/inventory/item_location_stock.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

class AppDatabase;

// What a location replay covers.
struct LocationReplayOptions {
    // The items to replay; all items when absent. An empty set gives an empty map.
    std::optional<std::set<std::int64_t>> stockItemIds = std::nullopt;
    // Keeps only what is dated at or before this moment.
    std::optional<QDateTime> asOf = std::nullopt;
    // Asks for the lowest balance of each location from the end of this moment's day on.
    std::optional<QDateTime> lowestFrom = std::nullopt;
};

// How much of each stock item lies at each location, replayed from the stored movements of a
// company file on every call: posted voucher stock lines, transfers, production runs and counts.
// Nothing is refused here; a negative balance is an ordinary figure and callers decide what a
// shortfall means. Every check for enough stock compares with `lowestByGodown`.
class LocationStockEngine {
public:
    // Keyed by item id; items that do not exist are absent.
    static std::map<std::int64_t, ItemLocationStock> replayAll(AppDatabase& db, const LocationReplayOptions& options = {});
    // The item's balances by location; empty when the item does not exist.
    static GodownQuantities quantityByGodown(AppDatabase& db, std::int64_t stockItemId);
    // Whether any physical count line exists at all.
    static bool anyCountRecorded(AppDatabase& db);
};
