#pragma once

#include "data/db/sql/read_stamp.h"
#include "data/inventory/item_location_stock.h"
#include "data/inventory/item_stock_timeline.h"
#include "data/inventory/stock_book.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class AppDatabase;

// The stock history of the items a posting gate has checked, kept in memory between postings so
// that each check replays the item's movements without reading them again from the file.
//
// What it holds is only trusted while nothing else could have changed it: before each use it asks
// the connection whether another connection committed to the file (SQLite's data version),
// whether this connection wrote any table that stock history is made of, and whether anything was
// rolled back since it last read; any of those empties it. The gate adds the stock lines of its own
// posting and then confirms that its other writes left the history as recorded.
//
// Each item's voucher lines are held in the order the location replay applies them (not in date
// order as read), so that replaying an item with no other kind of movement needs no sort.
//
// Every call runs on the database's worker, inside the caller's transaction.
class StockHistoryCache {
public:
    // As the location replay of the file for these items, with lowest balances from the end of
    // `lowestFrom`'s local day on. Items that do not exist are absent.
    std::map<std::int64_t, ItemLocationStock> replay(AppDatabase& db, const std::set<std::int64_t>& itemIds,
                                                     const std::optional<QDateTime>& lowestFrom = std::nullopt);

    // Reads the history of these items where it is not held yet, before the caller writes lines
    // of them; the caller then adds those lines with `addOwnLines` and ends with `confirmOwnWrites`.
    void prepare(AppDatabase& db, const std::set<std::int64_t>& itemIds);
    // Lines of a posted voucher the caller has just written, after `prepare`.
    void addOwnLines(const std::vector<StockBook::VoucherLine>& lines);
    // Declares that the caller's writes since `prepare` changed the stock history only by the lines
    // it added. Whatever else happens before the next use is still caught.
    void confirmOwnWrites(AppDatabase& db);

    bool holds(std::int64_t itemId) const { return books_.contains(itemId); }

    // What a posting asks of a held item, worked out from its timeline (only the movements after
    // `from`'s day are looked at), without a replay: the lowest balance at a location from the end
    // of that day on, as `replay` gives it (0 for an item not held), and the item's quantity now.
    BigInt lowestHeld(std::int64_t itemId, std::int64_t godownId, const QDateTime& from);
    std::optional<BigInt> quantityHeld(std::int64_t itemId);
    // As `replay`, from memory only, for held items; nothing is checked or read.
    std::map<std::int64_t, ItemLocationStock> replayHeld(const std::set<std::int64_t>& itemIds,
                                                         const std::optional<QDateTime>& lowestFrom = std::nullopt) const;

private:
    // Empties the cache when the file may have changed under it and notes the present state.
    void makeCurrent(AppDatabase& db);
    void load(AppDatabase& db, const std::set<std::int64_t>& itemIds);
    void forgetAll();
    // The held item's timeline, built from its history the first time it is asked for.
    const ItemStockTimeline* timelineOf(std::int64_t itemId);

    std::unordered_map<std::int64_t, StockBook> books_;
    std::unordered_map<std::int64_t, ItemStockTimeline> timelines_;
    std::size_t events_ = 0;
    ReadStamp stamp_;
};
