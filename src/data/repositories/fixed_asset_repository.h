#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/tables/asset_depreciation_postings_table.h"
#include "data/db/tables/fixed_assets_table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;
class VoucherRepository;

// What the register is told of a new asset.
struct NewFixedAsset {
    QString name{};
    std::int64_t assetLedgerId = 0;
    std::int64_t depreciationExpenseLedgerId = 0;
    std::int64_t accumulatedDepreciationLedgerId = 0;
    QDateTime acquisitionDate{};
    BigInt acquisitionCostMinor{};
    BigInt salvageValueMinor{};
    DepreciationMethod depreciationMethod = DepreciationMethod::straightLine;
    std::optional<std::int64_t> usefulLifeYears{};
    std::optional<double> depreciationRatePercent{};
};

// The fixed-asset register of the open year. Depreciation is never posted by itself: a run turns
// what accrued since the last posted depreciation into one journal voucher through the posting
// gate, so the gate's role check, numbering, fiscal-year check and approval routing all apply.
//
// An asset's depreciation vouchers are found by number alone: "DEPR-<id>-<yyyy-mm-dd>", with
// "-2", "-3", ... when that number is taken. The trailing hyphen of the key keeps asset 1 from
// matching the vouchers of asset 12, and the key is compared exactly (letter case included).
class FixedAssetRepository {
public:
    FixedAssetRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard& guard, Clock clock = systemClock());

    static QString depreciationKey(std::int64_t assetId);

    std::int64_t create(const NewFixedAsset& asset) const;
    // Stops the asset's depreciation at `date`; final.
    void dispose(std::int64_t assetId, const QDateTime& date) const;

    // Every asset by name in character-code order.
    std::vector<FixedAsset> all() const;
    TableWatch* watchAll(QObject* context, std::function<void(std::vector<FixedAsset>)> onResult,
                         std::function<void(std::exception_ptr)> onError = {}) const;
    // The asset's posting rows, oldest first.
    std::vector<AssetDepreciationPosting> postingsFor(std::int64_t assetId) const;
    std::optional<AssetDepreciationPosting> lastPosting(std::int64_t assetId) const;

    // Depreciation carried in from earlier years plus what this year's books hold of it: posted
    // journals under the asset's key that are neither reversals nor reversed.
    BigInt depreciationPosted(const FixedAsset& asset) const;
    // What a run would post now: the accrued figure less what is posted; 0 for a disposed asset
    // and never below 0.
    BigInt depreciationDue(std::int64_t assetId) const;

    // Posts the depreciation due now as a journal (debit expense, credit accumulated depreciation)
    // and gives its voucher id. Throws RefusedState (disposed, a run waiting for approval),
    // RefusedArgument (nothing new to post), the gate's own refusals, or ApprovalRequiredException
    // once the run is held for approval (the request is kept). The checks and the write run in one
    // immediate transaction.
    std::int64_t postDepreciation(std::int64_t assetId, std::int64_t currencyId, std::int64_t operatorId);

private:
    FixedAsset asset(std::int64_t assetId) const;
    bool hasPendingRequest(const QString& key) const;
    QString freeNumber(const QString& base) const;

    AppDatabase& db_;
    VoucherRepository& vouchers_;
    const AccessGuard& guard_;
    Clock clock_;
};
