#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/data_confidence.h"

#include <QString>

#include <cstdint>
#include <optional>

// The trading margin of one stock item, one customer or the whole company over a period, from
// the stock lines of sales and credit notes. Amounts in minor units of the base currency.
struct MarginResult {
    QString label;  // the item's name, the customer's name, or empty for the company
    BigInt revenueMinor;           // sales less returns
    BigInt costOfGoodsSoldMinor;   // net of returns
    BigInt returnsMinor;
    DataConfidence confidence;
    std::int64_t id = 0;  // the stock item's or the party ledger's id; 0 for the company

    bool operator==(const MarginResult&) const = default;

    BigInt grossMarginMinor() const { return revenueMinor - costOfGoodsSoldMinor; }
    // The margin over the revenue times 100, unrounded; none without revenue.
    std::optional<double> grossMarginPercent() const;
    // The same percentage in tenths, worked out exactly and rounded halves away from zero, as
    // shown with one decimal place; none without revenue.
    std::optional<BigInt> grossMarginTenthsOfPercent() const;
    // Only a positive revenue can make a loss.
    bool isLoss() const { return revenueMinor > 0 && grossMarginMinor() < 0; }
};
