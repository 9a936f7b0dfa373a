#pragma once

#include "data/inventory/item_replay.h"
#include "data/inventory/stock_book.h"
#include "data/inventory/valuation_period.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The money side of stock, computed from a book in memory: each item's movements in the
// valuation's own order (day, then purchases before production before sales before returns
// before counts, then moment, then the order gathered, with opening stock in front), replayed by
// weighted average or else first in, first out.
class ValuationReplay {
public:
    // Values `items` and, when the book has production runs, every item they are made from, with
    // components before the items made from them. The result holds every item valued, keyed by
    // id. The book's `items` must hold every stock item when it has runs; count differences come
    // from the location replay over the book's transfers and count lines.
    // Whether each item's remaining cost layers are wanted; giving each its local date costs more
    // than the replay itself, so the figures alone leave them out.
    enum class Layers { kept, leftOut };
    static std::map<std::int64_t, ItemReplay> replayAll(const StockBook& book, const std::vector<StockBook::Item>& items,
                                                        const std::optional<ValuationPeriod>& period = std::nullopt,
                                                        Layers layers = Layers::kept);

    // `items` and the components of every run that makes one of them, repeatedly, in the order
    // met; the rows come from the book's items. Unchanged when the book has no runs.
    static std::vector<StockBook::Item> withComponents(const StockBook& book, const std::vector<StockBook::Item>& items);
};
