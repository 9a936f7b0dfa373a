#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/stock_items_table.h"
#include "data/inventory/cost_of_goods_sold_result.h"
#include "data/inventory/stock_layer_age.h"
#include "data/inventory/stock_valuation.h"
#include "data/inventory/valuation_period.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;
struct StockBook;

// What the production and count columns of the reports need over the whole file.
struct TotalStockCosts {
    BigInt absorbedMinor;   // the additional cost of every production run
    BigInt cogsMinor;       // cost of goods sold
    BigInt countLossMinor;  // count losses less count gains; a net gain is negative
};

// The closing value and the costs of all stock, from one replay.
struct StockTotals {
    BigInt closingValueMinor;
    TotalStockCosts costs;
};

// Every money figure of stock, computed afresh on each call by replaying the stored movements of
// a company file: opening stock, posted voucher stock lines, production runs and count
// differences. Items costed by weighted average have their own replay; all others are valued
// first in, first out. Closing figures always cover every stored movement; only the cost of
// goods sold and the count figures are limited to the period asked for.
class InventoryValuationEngine {
public:
    using Figures = std::pair<StockValuation, CostOfGoodsSoldResult>;

    // One entry for every item of `items` and no other.
    static std::map<std::int64_t, Figures> valuateAll(AppDatabase& db, const std::vector<StockItem>& items,
                                                      const std::optional<ValuationPeriod>& period = std::nullopt);
    // The same from a whole book read beforehand (`StockBookReader::wholeBook`), for a caller that
    // reads it once for more than one figure.
    static std::map<std::int64_t, Figures> valuateAll(const StockBook& book, const std::vector<StockItem>& items,
                                                      const std::optional<ValuationPeriod>& period = std::nullopt);
    static Figures valuate(AppDatabase& db, const StockItem& item, const std::optional<ValuationPeriod>& period = std::nullopt);
    // The closing value of every stock item.
    static BigInt totalStockValueMinor(AppDatabase& db);
    static TotalStockCosts totalCostsMinor(AppDatabase& db);
    // Both of the above from a single replay, for reports that need the two.
    static StockTotals totalsMinor(AppDatabase& db);
    // The cost layers each item still holds after the movements up to `asOf` (all when absent),
    // oldest first; opening stock always counts. Weighted-average items hold no layers.
    static std::map<std::int64_t, std::vector<StockLayerAge>> remainingFifoLayersAll(AppDatabase& db, const std::vector<StockItem>& items,
                                                                                     const std::optional<QDateTime>& asOf = std::nullopt);
};
