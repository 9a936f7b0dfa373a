#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The rows of the stock reports: quantities in the item's unit, values in minor units of the base
// currency, every figure from the valuation replay.

enum class StockAgeingBucket { days0to30, days31to60, days61to90, over90days };

struct StockSummaryRow {
    QString itemName;
    QString unitSymbol;  // empty when the unit row is missing
    BigInt quantityMinor;
    BigInt valueMinor;

    // Truncated toward zero; 0 for an item with no quantity.
    BigInt averageRateMinor() const { return quantityMinor == 0 ? BigInt(0) : BigInt(valueMinor / quantityMinor); }

    bool operator==(const StockSummaryRow&) const = default;
};

// One cost layer still held.
struct StockAgeingRow {
    QString itemName;
    QDateTime layerDate;
    BigInt quantityMinor;
    BigInt valueMinor;
    StockAgeingBucket bucket = StockAgeingBucket::days0to30;

    // The valuation dates the layers it makes from an item's opening figures at the epoch.
    bool isOpeningBalance() const { return layerDate.toMSecsSinceEpoch() == 0; }

    bool operator==(const StockAgeingRow&) const = default;
};

// One cost layer still held of a batch-tracked item.
struct BatchExpiryRow {
    QString itemName;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;
    BigInt quantityMinor;
    BigInt valueMinor;
    // Whole days from now to the expiry, truncated toward zero.
    std::optional<std::int64_t> daysToExpiry;

    bool operator==(const BatchExpiryRow&) const = default;
};
