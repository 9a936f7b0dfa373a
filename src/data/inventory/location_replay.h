#pragma once

#include "data/inventory/item_location_stock.h"
#include "data/inventory/stock_book.h"
#include "data/inventory/stock_instant.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Quantity per location, by replaying an item's movements in one fixed order: day by day, a
// count after everything else of its day, receipts before issues, then by moment, source and id.
// A count sets its location's balance to what was found and remembers what the books held.
//
// This order is the location replay's own and differs from the valuation's on purpose: here a
// receipt must come before an issue of the same day so that checks for enough stock see it.
class LocationReplay {
public:
    // Each of `items` replayed over the book's voucher lines, transfers, runs and count lines;
    // movements of other items are ignored. With `lowestFrom`, also the lowest balance each
    // location reaches from the end of that instant's local day on. Keyed by item id.
    static std::map<std::int64_t, ItemLocationStock> replay(const StockBook& book, const std::vector<StockBook::Item>& items,
                                                            std::optional<StockInstant> lowestFrom = std::nullopt);

    // Whether voucher line `a` applies before `b`. A book that keeps its voucher lines in this
    // order, and has no other movements of an item, is replayed without sorting them again.
    static bool precedes(const StockBook::VoucherLine& a, const StockBook::VoucherLine& b);
};
