#pragma once

#include "data/inventory/movement_kind.h"
#include "data/inventory/stock_book.h"
#include "data/inventory/stock_instant.h"

#include <cstdint>
#include <optional>

// One movement of one item as the valuation replays it, in the number type of the replay.
template <class N>
struct ValuationMovement {
    MovementKind kind = MovementKind::purchase;
    StockInstant date;
    N quantity;  // positive in, negative out
    std::optional<N> rate;
    std::optional<std::int64_t> runId;
    // Batch number and expiry of the receipt; null when it has none. Points into the book.
    const StockBook::Batch* batch = nullptr;
    // Whether the movement falls in the period asked for; travels with any shortfall it leaves.
    bool inPeriod = true;
};
