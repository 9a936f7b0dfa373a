#pragma once

#include "data/db/tables/stock_items_table.h"
#include "data/inventory/local_day_cache.h"
#include "data/inventory/stock_book.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// Loads the parts of a company file's stock history that a replay needs, one query per table,
// with the item and date filters applied in the query. Only posted vouchers count. `asOf` keeps
// what is dated at or before that moment; `itemIds` keeps those items (all when absent).
//
// Call it on the database's worker (inside `onWorker` or a transaction) so that the reads of one
// replay see one state of the file.
class StockBookReader {
public:
    using ItemIds = std::optional<std::vector<std::int64_t>>;

    explicit StockBookReader(AppDatabase& db) : db_(db) {}

    static StockBook::Item itemOf(const StockItem& row);

    struct Query {
        QString sql;
        SqlParams params;
    };
    // Whether the voucher lines come in voucher date order, then line id, or as SQLite finds them.
    // Replays that order every item's movements themselves skip the sort of the whole history.
    enum class LineOrder { byDate, unordered };
    // Whether the batch number and expiry of each line are read. Only the cost layers carry them
    // on; the figures alone never look at them, and an expiry costs a call into the time zone.
    enum class LineBatches { read, leftOut };
    // Whether the amount of each line is read; only the margins look at it.
    enum class LineAmounts { read, leftOut };
    // The statement `voucherLines` runs for given items or in date order, for checking its plan;
    // every line in no order is read as the lines alone and the posted vouchers that carry them.
    static Query voucherLinesQuery(const ItemIds& itemIds, const std::optional<QDateTime>& asOf, LineOrder order = LineOrder::byDate,
                                   LineBatches batches = LineBatches::read, LineAmounts amounts = LineAmounts::leftOut);

    // In id order.
    std::vector<StockBook::Item> items(const ItemIds& itemIds);
    std::vector<StockBook::VoucherLine> voucherLines(const ItemIds& itemIds, const std::optional<QDateTime>& asOf,
                                                     LineOrder order = LineOrder::byDate, LineBatches batches = LineBatches::read,
                                                     LineAmounts amounts = LineAmounts::leftOut);
    // Every opening layer, whatever the date, in layer date order, then id.
    std::vector<StockBook::OpeningLayer> openingLayers();
    std::vector<StockBook::Transfer> transfers(const ItemIds& itemIds, const std::optional<QDateTime>& asOf);
    // Each run with its component lines as entered; with item ids, only the runs that make one of
    // those items or consume one.
    std::vector<StockBook::Run> runs(const std::optional<QDateTime>& asOf, const ItemIds& itemIds = std::nullopt);
    std::vector<StockBook::CountLine> countLines(const ItemIds& itemIds, const std::optional<QDateTime>& asOf);
    bool anyCountRecorded();
    // Everything a valuation or a location replay of any items reads, with nothing cut: every
    // item, posted voucher line (as SQLite finds them, with amounts but without batches), opening
    // layer and run, and the transfers and count lines when some count exists (only a count makes
    // them matter).
    StockBook wholeBook();

private:
    StockInstant instantAt(std::int64_t seconds) { return days_.instantAtSeconds(seconds); }

    AppDatabase& db_;
    LocalDayCache days_;
};
