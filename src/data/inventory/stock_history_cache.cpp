/*
 * Keeps a separate book of stock movements per item and answers replays and balance questions from
 * it. A replay checks the stamp, reads only the items not held yet, then runs over each book on
 * its own. Around a posting, `prepare` fills the books before the rows are written, `addOwnLines`
 * brings in the new lines and `confirmOwnWrites` takes a new stamp. Timelines are built from the
 * books on demand; from then on an added line goes into both.
 */
#include "data/inventory/stock_history_cache.h"

#include "data/db/app_database.h"
#include "data/inventory/location_replay.h"
#include "data/inventory/stock_book_reader.h"

#include <algorithm>
#include <string>

namespace {

// Every table a location replay reads: a write to any of them may change an item's history.
const std::vector<std::string> kHistoryTables = {"vouchers",
                                                 "voucher_inventory_lines",
                                                 "stock_items",
                                                 "stock_transfers",
                                                 "production_runs",
                                                 "production_run_components",
                                                 "physical_stock_counts",
                                                 "physical_stock_count_lines"};

// Beyond this many movements in memory the cache starts afresh, so a long session over a very
// large book does not keep all of it.
constexpr std::size_t kMostEventsHeld = 2'000'000;

std::size_t eventsOf(const StockBook& book) {
    return book.voucherLines.size() + book.transfers.size() + book.runs.size() + book.countLines.size();
}

}  // namespace

// The check has to come before the new stamp is taken, because `take` replaces the state that
// `holds` compares with.
void StockHistoryCache::makeCurrent(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    if (!stamp_.holds(connection, kHistoryTables)) forgetAll();
    stamp_.take(connection);
}

void StockHistoryCache::load(AppDatabase& db, const std::set<std::int64_t>& itemIds) {
    std::vector<std::int64_t> missing;
    for (const std::int64_t id : itemIds) {
        if (!books_.contains(id)) missing.push_back(id);
    }
    if (missing.empty()) return;
    if (events_ > kMostEventsHeld) forgetAll();

    StockBookReader reader(db);
    const StockBookReader::ItemIds ids = missing;
    const std::vector<StockBook::Item> items = reader.items(ids);
    if (items.empty()) return;
    std::unordered_map<std::int64_t, StockBook*> bookOf;
    for (const StockBook::Item& item : items) {
        StockBook& book = books_[item.id];
        book = StockBook{};
        timelines_.erase(item.id);
        book.items.push_back(item);
        bookOf.emplace(item.id, &book);
    }
    // Rows of items outside this load are dropped. With item 5 held and item 6 being loaded, a run
    // that makes 5 from 6 is read again, but 5 already has it and a second copy would count it
    // twice.
    const auto add = [&bookOf](std::int64_t itemId, const auto& push) {
        const auto found = bookOf.find(itemId);
        if (found != bookOf.end()) push(*found->second);
    };
    for (auto& line : reader.voucherLines(ids, std::nullopt)) {
        add(line.stockItemId, [&](StockBook& book) { book.voucherLines.push_back(line); });
    }
    for (auto& transfer : reader.transfers(ids, std::nullopt)) {
        add(transfer.stockItemId, [&](StockBook& book) { book.transfers.push_back(transfer); });
    }
    for (auto& run : reader.runs(std::nullopt, ids)) {
        // A run belongs to the history of what it makes and of each thing it consumes.
        std::set<std::int64_t> touched{run.finishedItemId};
        // The set gives an item one copy of the run even when two component lines name it.
        for (const auto& component : run.components) touched.insert(component.componentItemId);
        for (const std::int64_t itemId : touched) add(itemId, [&](StockBook& book) { book.runs.push_back(run); });
    }
    for (auto& line : reader.countLines(ids, std::nullopt)) {
        add(line.stockItemId, [&](StockBook& book) { book.countLines.push_back(line); });
    }
    for (const auto& [id, book] : bookOf) {
        // Kept in the order they apply, so a replay need not sort them again.
        std::stable_sort(book->voucherLines.begin(), book->voucherLines.end(), LocationReplay::precedes);
        // A run counts once for each book that got a copy: one that makes item 5 from items 6 and
        // 7, all three loaded here, adds 3.
        events_ += eventsOf(*book);
    }
}

std::map<std::int64_t, ItemLocationStock> StockHistoryCache::replay(AppDatabase& db, const std::set<std::int64_t>& itemIds,
                                                                     const std::optional<QDateTime>& lowestFrom) {
    // This goes first because `load` skips the ids already held, so a stale book would otherwise
    // stay in use.
    makeCurrent(db);
    load(db, itemIds);
    return replayHeld(itemIds, lowestFrom);
}

std::map<std::int64_t, ItemLocationStock> StockHistoryCache::replayHeld(const std::set<std::int64_t>& itemIds,
                                                                         const std::optional<QDateTime>& lowestFrom) const {
    std::optional<StockInstant> from;
    if (lowestFrom) from = StockInstant::fromDateTime(*lowestFrom);
    std::map<std::int64_t, ItemLocationStock> result;
    for (const std::int64_t id : itemIds) {
        const auto found = books_.find(id);
        if (found == books_.end()) continue;
        result.merge(LocationReplay::replay(found->second, found->second.items, from));
    }
    return result;
}

void StockHistoryCache::prepare(AppDatabase& db, const std::set<std::int64_t>& itemIds) {
    makeCurrent(db);
    load(db, itemIds);
}

void StockHistoryCache::addOwnLines(const std::vector<StockBook::VoucherLine>& lines) {
    for (const StockBook::VoucherLine& line : lines) {
        const auto found = books_.find(line.stockItemId);
        if (found == books_.end()) continue;
        auto& lines = found->second.voucherLines;
        // `upper_bound` puts the line after those that rank equal with it, so the vector stays
        // sorted by `precedes` and equal lines keep the order they were added in.
        lines.insert(std::upper_bound(lines.begin(), lines.end(), line, LocationReplay::precedes), line);
        ++events_;
        // A timeline not built yet needs nothing here: `timelineOf` will build it from the book,
        // which has the line by then.
        if (const auto timeline = timelines_.find(line.stockItemId); timeline != timelines_.end()) {
            timeline->second.add(LocationReplay::movementOf(line));
        }
    }
}

// The empty table list leaves the caller's own table writes out of the check. The stamp taken at
// the end then covers them, so the next `makeCurrent` does not empty the cache because of them.
void StockHistoryCache::confirmOwnWrites(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    // A rollback or a commit by another connection since `prepare` still empties the cache.
    if (!stamp_.holds(connection, {})) {
        forgetAll();
        stamp_.clear();
        return;
    }
    stamp_.take(connection);
}

// Books and timelines go together: `timelineOf` looks at the timelines first, so one left behind
// would answer for an item no longer held.
void StockHistoryCache::forgetAll() {
    books_.clear();
    timelines_.clear();
    events_ = 0;
}

const ItemStockTimeline* StockHistoryCache::timelineOf(std::int64_t itemId) {
    if (const auto found = timelines_.find(itemId); found != timelines_.end()) return &found->second;
    const auto book = books_.find(itemId);
    if (book == books_.end()) return nullptr;
    const ItemStockTimeline timeline(book->second.items.front(), LocationReplay::movementsOf(book->second, itemId));
    return &timelines_.emplace(itemId, timeline).first->second;
}

BigInt StockHistoryCache::lowestHeld(std::int64_t itemId, std::int64_t godownId, const QDateTime& from) {
    const ItemStockTimeline* timeline = timelineOf(itemId);
    // Only the local day of `from` matters: 09:00 and 18:00 on one day give the same balance.
    return timeline ? timeline->lowestFrom(godownId, StockInstant::fromDateTime(from).localDay()) : BigInt(0);
}

std::optional<BigInt> StockHistoryCache::quantityHeld(std::int64_t itemId) {
    const ItemStockTimeline* timeline = timelineOf(itemId);
    return timeline ? std::optional<BigInt>(timeline->totalMinor()) : std::nullopt;
}
