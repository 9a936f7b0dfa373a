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

    // One movement of one item at one location, as the replay applies it.
    struct Movement {
        enum class Source : std::uint8_t { voucherLine = 0, transfer = 1, count = 2, production = 3 };

        StockInstant date;
        std::int64_t sourceId = 0;
        std::int64_t countLineId = 0;  // counts only
        std::int64_t godownId = 0;
        // A movement's signed quantity, or the quantity a count found.
        std::int64_t quantity = 0;
        Source source = Source::voucherLine;

        bool isCount() const { return source == Source::count; }
        bool isOutflow() const { return !isCount() && quantity < 0; }
    };

    // The replay's order of movements; the first rule that tells two apart decides.
    static bool comesBefore(const Movement& a, const Movement& b);
    static Movement movementOf(const StockBook::VoucherLine& line);
    // Every movement of the book's item `itemId`, in the order the replay applies them.
    static std::vector<Movement> movementsOf(const StockBook& book, std::int64_t itemId);
};
