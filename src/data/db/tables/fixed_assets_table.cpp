/*
 * Defines the fixed asset table, starts a companion from the values a new asset must have, and
 * merges a companion into a copy of an existing row.
 */
#include "data/db/tables/fixed_assets_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(FixedAssetsTable, FixedAsset, FixedAssetsCompanion, "fixed_assets", KELVARO_FIXED_ASSETS_COLUMNS)

FixedAssetsCompanion FixedAssetsCompanion::insert(QString name, std::int64_t assetLedgerId,
                                                  std::int64_t depreciationExpenseLedgerId,
                                                  std::int64_t accumulatedDepreciationLedgerId,
                                                  QDateTime acquisitionDate, BigInt acquisitionCostMinor,
                                                  DepreciationMethod depreciationMethod) {
    FixedAssetsCompanion h;
    h.name = std::move(name);
    // The three ledger ids share one type, so a caller that swaps them still compiles and books to
    // the wrong ledgers.
    h.assetLedgerId = assetLedgerId;
    h.depreciationExpenseLedgerId = depreciationExpenseLedgerId;
    h.accumulatedDepreciationLedgerId = accumulatedDepreciationLedgerId;
    h.acquisitionDate = std::move(acquisitionDate);
    h.acquisitionCostMinor = std::move(acquisitionCostMinor);
    h.depreciationMethod = depreciationMethod;
    return h;
}

FixedAsset FixedAsset::copyWith(const FixedAssetsCompanion& changes) const {
    FixedAsset copy = *this;
    // The entry macro is not passed copy or changes, so those two names must stay as they are. The
    // list includes id, so a present id is applied too.
    KELVARO_FIXED_ASSETS_COLUMNS(KELVARO_APPLY_PRESENT_ENTRY)
    return copy;
}
