#pragma once

#include "core/money/big_int.h"

#include <cstdint>
#include <map>
#include <set>

class AppDatabase;
struct StockBook;

// The on-hand quantity of items (their balances at every location plus opening stock held at no
// location) and its cached copy in `stock_items.current_qty_minor`, which the inventory list and
// the reorder check read. No replay reads the cache.
class StockQuantityCache {
public:
    // Keyed by item id; an empty set reads nothing.
    static std::map<std::int64_t, BigInt> onHand(AppDatabase& db, const std::set<std::int64_t>& stockItemIds);
    // The same for every item of a whole book (`StockBookReader::wholeBook`), with the same figures.
    static std::map<std::int64_t, BigInt> onHandOfEveryItem(const StockBook& book);
    // Rewrites the cached quantity of each item, one statement per item, inside whatever
    // transaction the caller holds, so the cache changes together with the rows that moved it.
    static void refresh(AppDatabase& db, const std::set<std::int64_t>& stockItemIds);
};
