#pragma once

#include "core/money/big_int.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One cost layer still held: what is left of one receipt, at the rate it came in.
struct StockLayerAge {
    QDateTime dateReceived;
    BigInt quantityMinor;
    BigInt rateMinor;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;

    bool operator==(const StockLayerAge&) const = default;
};
