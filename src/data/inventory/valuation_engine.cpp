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

// Reads what the valuation of `items` needs: with production runs, every item (components are
// valued with what is made from them); voucher lines of one item only when one item is valued;
// transfers and counts only when some count exists, for the count differences.
StockBook readBook(AppDatabase& db, const std::vector<StockBook::Item>& items, const std::optional<QDateTime>& asOf) {
    return db.onWorker([&] {
        StockBookReader reader(db);
        StockBook book;
        book.runs = reader.runs(asOf);
        if (!book.runs.empty()) book.items = reader.items(std::nullopt);
        const auto valued = ValuationReplay::withComponents(book, items);
        StockBookReader::ItemIds itemIds;
        if (valued.size() == 1) itemIds = std::vector<std::int64_t>{valued.front().id};
        book.voucherLines = reader.voucherLines(itemIds, asOf);
        book.openingLayers = reader.openingLayers();
        if (reader.anyCountRecorded()) {
            book.transfers = reader.transfers(itemIds, asOf);
            book.countLines = reader.countLines(itemIds, asOf);
        }
        return book;
    });
}

std::map<std::int64_t, ItemReplay> replayAll(AppDatabase& db, const std::vector<StockItem>& rows, const std::optional<QDateTime>& asOf,
                                             const std::optional<ValuationPeriod>& period) {
    if (rows.empty()) return {};
    const auto items = itemsOf(rows);
    return ValuationReplay::replayAll(readBook(db, items, asOf), items, period);
}

}  // namespace

std::map<std::int64_t, InventoryValuationEngine::Figures> InventoryValuationEngine::valuateAll(AppDatabase& db,
                                                                                               const std::vector<StockItem>& items,
                                                                                               const std::optional<ValuationPeriod>& period) {
    const auto replays = replayAll(db, items, std::nullopt, period);
    std::map<std::int64_t, Figures> figures;
    for (const auto& item : items) {
        const ItemReplay& replay = replays.at(item.id);
        figures.emplace(item.id, Figures{replay.valuation, replay.costs});
    }
    return figures;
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
    const auto replays = replayAll(db, items, asOf, std::nullopt);
    std::map<std::int64_t, std::vector<StockLayerAge>> layers;
    for (const auto& item : items) layers.emplace(item.id, replays.at(item.id).remainingLayers);
    return layers;
}
