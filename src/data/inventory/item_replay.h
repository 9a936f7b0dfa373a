#pragma once

#include "data/inventory/cost_of_goods_sold_result.h"
#include "data/inventory/stock_layer_age.h"
#include "data/inventory/stock_valuation.h"

#include <vector>

// Everything the valuation learns of one item.
struct ItemReplay {
    StockValuation valuation;
    CostOfGoodsSoldResult costs;
    // Oldest first; always empty for weighted-average items.
    std::vector<StockLayerAge> remainingLayers;

    bool operator==(const ItemReplay&) const = default;
};
