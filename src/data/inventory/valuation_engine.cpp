#include "data/inventory/valuation_engine.h"

#include "data/db/app_database.h"
#include "data/inventory/stock_book_reader.h"
#include "data/inventory/valuation_replay.h"

namespace {

std::vector<StockBook::Item> itemsOf(const std::vector<StockItem>& rows) {
    std::vector<StockBook::Item> items;
    items.reserve(rows.size());
    for (const auto& row : rows) items.push_back(StockBookReader::itemOf(row));
    return items;
}

// Whether reading the history of `valued` items through the item index beats reading every
// line: each line found by the index costs a second lookup, so only a small share of the items
// is worth it.
bool readsFewItems(AppDatabase& db, std::size_t valued) {
    if (valued <= 1) return true;
    const auto rows = db.customSelect(QStringLiteral("SELECT COUNT(*) FROM stock_items"));
    return std::int64_t(valued) * 4 <= rows.front().at(0).integer();
}

// Reads what the valuation of `items` needs: with production runs, every item (components are
// valued with what is made from them); the history of the valued items only when they are few;
// transfers and counts only when some count exists, for the count differences.
StockBook readBook(AppDatabase& db, const std::vector<StockBook::Item>& items, const std::optional<QDateTime>& asOf,
                   ValuationReplay::Layers layers) {
    return db.onWorker([&] {
        StockBookReader reader(db);
        StockBook book;
        book.runs = reader.runs(asOf);
        if (!book.runs.empty()) book.items = reader.items(std::nullopt);
        const auto valued = ValuationReplay::withComponents(book, items);
        StockBookReader::ItemIds itemIds;
        if (readsFewItems(db, valued.size())) {
            itemIds.emplace();
            for (const auto& item : valued) itemIds->push_back(item.id);
        }
        // The replay orders each item's movements itself: the history is read as it lies.
        book.voucherLines = reader.voucherLines(itemIds, asOf, StockBookReader::LineOrder::unordered,
                                                layers == ValuationReplay::Layers::kept ? StockBookReader::LineBatches::read
                                                                                        : StockBookReader::LineBatches::leftOut);
        book.openingLayers = reader.openingLayers();
        if (reader.anyCountRecorded()) {
            book.transfers = reader.transfers(itemIds, asOf);
            book.countLines = reader.countLines(itemIds, asOf);
        }
        return book;
    });
}

std::map<std::int64_t, ItemReplay> replayAll(AppDatabase& db, const std::vector<StockItem>& rows, const std::optional<QDateTime>& asOf,
                                             const std::optional<ValuationPeriod>& period, ValuationReplay::Layers layers) {
    if (rows.empty()) return {};
    const auto items = itemsOf(rows);
    return ValuationReplay::replayAll(readBook(db, items, asOf, layers), items, period, layers);
}

}  // namespace

namespace {

std::map<std::int64_t, InventoryValuationEngine::Figures> figuresOf(const std::vector<StockItem>& items,
                                                                    const std::map<std::int64_t, ItemReplay>& replays) {
    std::map<std::int64_t, InventoryValuationEngine::Figures> figures;
    for (const auto& item : items) {
        const ItemReplay& replay = replays.at(item.id);
        figures.emplace(item.id, InventoryValuationEngine::Figures{replay.valuation, replay.costs});
    }
    return figures;
}

}  // namespace

std::map<std::int64_t, InventoryValuationEngine::Figures> InventoryValuationEngine::valuateAll(AppDatabase& db,
                                                                                               const std::vector<StockItem>& items,
                                                                                               const std::optional<ValuationPeriod>& period) {
    return figuresOf(items, replayAll(db, items, std::nullopt, period, ValuationReplay::Layers::leftOut));
}

std::map<std::int64_t, InventoryValuationEngine::Figures> InventoryValuationEngine::valuateAll(const StockBook& book,
                                                                                               const std::vector<StockItem>& items,
                                                                                               const std::optional<ValuationPeriod>& period) {
    if (items.empty()) return {};
    // The replay takes from the book only what concerns the items valued and the components they
    // are made of, so a whole book gives what the reading of those alone gives.
    const auto rows = itemsOf(items);
    return figuresOf(items, ValuationReplay::replayAll(book, rows, period, ValuationReplay::Layers::leftOut));
}

InventoryValuationEngine::Figures InventoryValuationEngine::valuate(AppDatabase& db, const StockItem& item,
                                                                    const std::optional<ValuationPeriod>& period) {
    return valuateAll(db, {item}, period).at(item.id);
}

BigInt InventoryValuationEngine::totalStockValueMinor(AppDatabase& db) { return totalsMinor(db).closingValueMinor; }

TotalStockCosts InventoryValuationEngine::totalCostsMinor(AppDatabase& db) { return totalsMinor(db).costs; }

StockTotals InventoryValuationEngine::totalsMinor(AppDatabase& db) {
    StockTotals totals;
    for (const auto& [itemId, figures] : valuateAll(db, db.stockItems().select())) {
        totals.closingValueMinor += figures.first.closingValueMinor;
        totals.costs.cogsMinor += figures.second.costOfGoodsSoldMinor;
        totals.costs.countLossMinor += figures.second.countLossValueMinor - figures.second.countGainValueMinor;
    }
    // Summed here, not by SQLite, whose integer sum fails beyond 64 bits.
    db.customSelectEach(QStringLiteral("SELECT additional_cost_minor FROM production_runs"), {},
                        [&totals](const ResultRow& row) { totals.costs.absorbedMinor += row.at(0).integer(); });
    return totals;
}

std::map<std::int64_t, std::vector<StockLayerAge>> InventoryValuationEngine::remainingFifoLayersAll(AppDatabase& db,
                                                                                                   const std::vector<StockItem>& items,
                                                                                                   const std::optional<QDateTime>& asOf) {
    const auto replays = replayAll(db, items, asOf, std::nullopt, ValuationReplay::Layers::kept);
    std::map<std::int64_t, std::vector<StockLayerAge>> layers;
    for (const auto& item : items) layers.emplace(item.id, replays.at(item.id).remainingLayers);
    return layers;
}
