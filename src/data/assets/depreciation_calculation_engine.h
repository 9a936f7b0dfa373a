#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/fixed_assets_table.h"

#include <QDateTime>

// What an asset is worth on a day: the depreciation accrued since its acquisition and the cost
// left after it. Book value always equals cost minus accumulated depreciation.
struct DepreciationResult {
    BigInt accumulatedDepreciationMinor;
    BigInt bookValueMinor;

    bool operator==(const DepreciationResult&) const = default;
};

// Computes an asset's depreciation afresh as of a moment, by straight line or by written-down
// value. Days are whole elapsed days (never calendar days); a straight-line year is always 365
// days; a written-down-value year runs from anniversary to anniversary. Amounts round to the
// nearest minor unit, halves away from zero. Nothing is read or written.
class DepreciationCalculationEngine {
public:
    static DepreciationResult calculate(const FixedAsset& asset, const QDateTime& asOf);

    // Whole days elapsed from `from` to `to`, the remainder dropped.
    static std::int64_t wholeDays(const QDateTime& from, const QDateTime& to);
    // The same month and day a year later at local midnight; 29 February rolls to 1 March.
    static QDateTime nextAnniversary(const QDateTime& periodStart);
};
