#pragma once

#include "core/money/big_int.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// One stock line handed to posting: whole units of the item, positive in, negative out, at a
// rate in minor units per unit. Its stored amount is |quantity| × rate.
struct VoucherInventoryLineInput {
    std::int64_t stockItemId = 0;
    std::int64_t godownId = 0;
    BigInt quantityMinor{};
    BigInt rateMinor{};
    std::optional<QString> batchNumber{};
    std::optional<QDateTime> expiryDate{};

    bool operator==(const VoucherInventoryLineInput&) const = default;
};
