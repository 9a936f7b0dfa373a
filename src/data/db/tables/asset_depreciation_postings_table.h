/*
 * Declares the asset_depreciation_postings table, which records an asset's total depreciation up
 * to a date and the voucher that goes with it.
 */
#pragma once

#include "data/db/sql/table.h"

/* The amount is a running total, not the charge for one period. Rows of 1000 and then 1500 mean
   500 was added by the second, so adding the rows up would count the first 1000 twice. */
#define KELVARO_ASSET_DEPRECIATION_POSTINGS_COLUMNS(C)                                     \
    C(id, std::int64_t, "id", col::autoId())                                               \
    C(assetId, std::int64_t, "asset_id", col::plain().references("fixed_assets"))          \
    C(asOfDate, QDateTime, "as_of_date", col::plain())                                     \
    C(cumulativeDepreciationMinor, BigInt, "cumulative_depreciation_minor", col::plain())  \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))

KELVARO_ROW(AssetDepreciationPosting, KELVARO_ASSET_DEPRECIATION_POSTINGS_COLUMNS)
KELVARO_HOLDER(AssetDepreciationPostingsCompanion, KELVARO_ASSET_DEPRECIATION_POSTINGS_COLUMNS,
    static AssetDepreciationPostingsCompanion insert(std::int64_t assetId, QDateTime asOfDate,
                                                     BigInt cumulativeDepreciationMinor, std::int64_t voucherId);)
KELVARO_TABLE(AssetDepreciationPostingsTable, AssetDepreciationPosting, AssetDepreciationPostingsCompanion)
