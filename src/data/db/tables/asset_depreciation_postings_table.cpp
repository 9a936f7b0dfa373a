/*
 * Defines the asset_depreciation_postings table and builds the companion that ties an asset's
 * running depreciation to a voucher.
 */
#include "data/db/tables/asset_depreciation_postings_table.h"

KELVARO_DEFINE_TABLE(AssetDepreciationPostingsTable, AssetDepreciationPosting, AssetDepreciationPostingsCompanion,
                     "asset_depreciation_postings", KELVARO_ASSET_DEPRECIATION_POSTINGS_COLUMNS)

AssetDepreciationPostingsCompanion AssetDepreciationPostingsCompanion::insert(std::int64_t assetId, QDateTime asOfDate,
                                                                              BigInt cumulativeDepreciationMinor,
                                                                              std::int64_t voucherId) {
    // Only id is left absent, as it is generated. The asset and the voucher must already be
    // stored, because both ids are foreign keys.
    AssetDepreciationPostingsCompanion h;
    h.assetId = assetId;
    h.asOfDate = std::move(asOfDate);
    h.cumulativeDepreciationMinor = std::move(cumulativeDepreciationMinor);
    h.voucherId = voucherId;
    return h;
}
