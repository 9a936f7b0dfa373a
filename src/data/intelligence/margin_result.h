#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/data_confidence.h"

#include <QString>

#include <optional>

// The trading margin of one stock item, one customer or the whole company over a period, from
// the stock lines of sales and credit notes. Amounts in minor units of the base currency.
struct MarginResult {
    QString label;  // the item's name, the customer's name, or empty for the company
    BigInt revenueMinor;           // sales less returns
    BigInt costOfGoodsSoldMinor;   // net of returns
    BigInt returnsMinor;
    DataConfidence confidence;

    bool operator==(const MarginResult&) const = default;

    BigInt grossMarginMinor() const { return revenueMinor - costOfGoodsSoldMinor; }
    // The margin over the revenue times 100, unrounded; none without revenue.
    std::optional<double> grossMarginPercent() const;
    // Only a positive revenue can make a loss.
    bool isLoss() const { return revenueMinor > 0 && grossMarginMinor() < 0; }
};
