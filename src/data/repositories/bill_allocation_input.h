#pragma once

#include "core/money/big_int.h"

#include <cstdint>

// An amount of a voucher line set against one open bill, signed like the line it belongs to.
struct BillAllocationInput {
    std::int64_t billReferenceId = 0;
    BigInt amountMinor{};

    bool operator==(const BillAllocationInput&) const = default;
};
