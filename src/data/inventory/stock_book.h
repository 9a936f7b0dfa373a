#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/inventory/stock_instant.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The stored stock history of a company file as the replays read it: plain values, already
// filtered (posted vouchers only, cut at a date where the caller asked for one). The database
// readers fill it; tests build it by hand.
struct StockBook {
    struct Item {
        std::int64_t id = 0;
        std::optional<CostingMethod> costingMethod;
        BigInt openingQtyMinor;
        BigInt openingValueMinor;
        std::optional<std::int64_t> openingGodownId;
    };

    // What a receipt carries on into the layer it leaves.
    struct Batch {
        std::optional<QString> number;
        std::optional<QDateTime> expiryDate;
    };

    // A stock line of a posted voucher; `quantityMinor` is positive in, negative out.
    struct VoucherLine {
        std::int64_t id = 0;
        std::int64_t stockItemId = 0;
        std::int64_t godownId = 0;
        VoucherType voucherType = VoucherType::purchase;
        StockInstant voucherDate;
        std::int64_t quantityMinor = 0;
        std::int64_t rateMinor = 0;
        Batch batch;
        // The line's stored amount, when it was asked for and is a whole 64-bit number.
        std::optional<std::int64_t> amountMinor;
    };

    struct OpeningLayer {
        std::int64_t id = 0;
        std::int64_t stockItemId = 0;
        std::int64_t quantityMinor = 0;
        std::int64_t rateMinor = 0;
        StockInstant layerDate;
        Batch batch;
    };

    struct Transfer {
        std::int64_t id = 0;
        std::int64_t stockItemId = 0;
        std::int64_t fromGodownId = 0;
        std::int64_t toGodownId = 0;
        std::int64_t quantityMinor = 0;  // always above zero
        StockInstant transferDate;
    };

    struct RunComponent {
        std::int64_t componentItemId = 0;
        std::int64_t godownId = 0;
        std::int64_t quantityMinor = 0;  // taken out, above zero
    };

    struct Run {
        std::int64_t id = 0;
        StockInstant runDate;
        std::int64_t finishedItemId = 0;
        std::int64_t quantityMinor = 0;
        std::int64_t finishedGodownId = 0;
        std::int64_t additionalCostMinor = 0;
        std::vector<RunComponent> components;
    };

    struct CountLine {
        std::int64_t id = 0;
        std::int64_t countId = 0;
        std::int64_t stockItemId = 0;
        std::int64_t godownId = 0;  // the count's location
        StockInstant countDate;
        std::int64_t countedQuantityMinor = 0;
    };

    std::vector<Item> items;
    // In voucher date order, then line id, unless read for a replay that orders them itself.
    std::vector<VoucherLine> voucherLines;
    // In layer date order, then id.
    std::vector<OpeningLayer> openingLayers;
    std::vector<Transfer> transfers;
    std::vector<Run> runs;
    std::vector<CountLine> countLines;
};
