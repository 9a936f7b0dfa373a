/*
 * Keeps the fixed-asset register and turns accrued depreciation into journals. The amount to post
 * is the engine's accumulated total at the clock's time less what depreciationPosted sums from the
 * voucher entries; the asset_depreciation_postings rows record the runs but take no part in that
 * sum. The prefix from depreciationKey ties the sum, the search for a pending request and the new
 * voucher's number together, so the three must keep agreeing on it. create and dispose ask the
 * guard for permission first and record their change after it.
 */
#include "data/repositories/fixed_asset_repository.h"

#include "data/assets/depreciation_calculation_engine.h"
#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/voucher_repository.h"

#include <algorithm>

namespace {

// The key is compared byte for byte: SQL LIKE would ignore letter case and read "_" as a wildcard.
const QString kStartsWithKey = QStringLiteral("substr(%1, 1, length(?)) = ?");

}  // namespace

// The database, the voucher repository and the guard are held by reference and must outlive this
// object; the clock is its own.
FixedAssetRepository::FixedAssetRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard& guard, Clock clock)
    : db_(db), vouchers_(vouchers), guard_(guard), clock_(std::move(clock)) {}

// Asset 7 gives "DEPR-7-". Changing the format would hide the vouchers already numbered with it,
// and their depreciation would count as due again.
QString FixedAssetRepository::depreciationKey(std::int64_t assetId) { return QStringLiteral("DEPR-%1-").arg(assetId); }

// Checks the role, then the figure the chosen method depends on, before anything is written. The
// figure belonging to the other method is stored as given, present or not.
std::int64_t FixedAssetRepository::create(const NewFixedAsset& asset) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::addFixedAssets);
    if (asset.depreciationMethod == DepreciationMethod::straightLine && (!asset.usefulLifeYears || *asset.usefulLifeYears <= 0)) {
        throw RefusedArgument(QStringLiteral("Straight-line depreciation needs a positive useful life in years"),
                              RefusalReason::straightLineNeedsLife);
    }
    // Written as a negated "greater than" so that a rate of NaN is refused too; a test for "<= 0"
    // would let it through.
    if (asset.depreciationMethod == DepreciationMethod::writtenDownValue &&
        (!asset.depreciationRatePercent || !(*asset.depreciationRatePercent > 0))) {
        throw RefusedArgument(QStringLiteral("Written-down value depreciation needs a positive annual rate"),
                              RefusalReason::writtenDownNeedsRate);
    }
    FixedAssetsCompanion row = FixedAssetsCompanion::insert(
        asset.name, asset.assetLedgerId, asset.depreciationExpenseLedgerId, asset.accumulatedDepreciationLedgerId,
        asset.acquisitionDate, asset.acquisitionCostMinor, asset.depreciationMethod);
    row.salvageValueMinor = asset.salvageValueMinor;
    row.usefulLifeYears = asset.usefulLifeYears;
    row.depreciationRatePercent = asset.depreciationRatePercent;
    const std::int64_t id = db_.fixedAssets().insert(row);
    // The cost is written as decimal text, so a large amount loses no digits to a JSON number.
    guard_.record(QStringLiteral("fixed_asset"), id, QStringLiteral("create"),
                  Json::object({{"name", JsonText::text(asset.name)},
                                {"acquisitionDate", JsonText::text(asset.acquisitionDate.toString(Qt::ISODateWithMs))},
                                {"acquisitionCostMinor", asset.acquisitionCostMinor.str()},
                                {"depreciationMethod", JsonText::text(enumName(asset.depreciationMethod))}}));
    return id;
}

// Once a date is set, depreciationDue gives 0 and postDepreciation refuses, so depreciation still
// due has to be posted before the disposal.
void FixedAssetRepository::dispose(std::int64_t assetId, const QDateTime& date) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::disposeFixedAssets);
    FixedAssetsCompanion change;
    change.disposalDate = std::optional<QDateTime>(date);
    db_.fixedAssets().update(change, QStringLiteral("WHERE id = ?"), {assetId});
    guard_.record(QStringLiteral("fixed_asset"), assetId, QStringLiteral("dispose"),
                  Json::object({{"disposalDate", JsonText::text(date.toString(Qt::ISODateWithMs))}}));
}

// The id settles the order of assets with equal names, so the list does not shuffle between reads.
std::vector<FixedAsset> FixedAssetRepository::all() const {
    return db_.fixedAssets().select(QStringLiteral("ORDER BY name COLLATE BINARY, id"));
}

// The query captures this repository, which must therefore outlive the watch.
TableWatch* FixedAssetRepository::watchAll(QObject* context, std::function<void(std::vector<FixedAsset>)> onResult,
                                           std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<FixedAsset>>(db_, {QStringLiteral("fixed_assets")}, context, [this] { return all(); },
                                               std::move(onResult), std::move(onError));
}

std::vector<AssetDepreciationPosting> FixedAssetRepository::postingsFor(std::int64_t assetId) const {
    return db_.assetDepreciationPostings().select(QStringLiteral("WHERE asset_id = ? ORDER BY as_of_date, id"), {assetId});
}

// Reverses both sort keys of postingsFor, so of two rows with the same date the later id wins. It
// is empty before the first run, and it does not look at whether the voucher was reversed since.
std::optional<AssetDepreciationPosting> FixedAssetRepository::lastPosting(std::int64_t assetId) const {
    return db_.assetDepreciationPostings().selectOne(QStringLiteral("WHERE asset_id = ? ORDER BY as_of_date DESC, id DESC LIMIT 1"),
                                                     {assetId});
}

FixedAsset FixedAssetRepository::asset(std::int64_t assetId) const {
    return db_.fixedAssets().selectSingle(QStringLiteral("WHERE id = ?"), {assetId});
}

// Starts from the amount brought forward and adds this year's credits on the accumulated
// depreciation ledger. An original drops out only when its reversal is itself posted; a reversal
// in another status leaves it counted.
BigInt FixedAssetRepository::depreciationPosted(const FixedAsset& asset) const {
    const QString key = depreciationKey(asset.id);
    BigInt total = asset.depreciationBroughtForwardMinor;
    // SQLite does not reorder a CROSS JOIN, so vouchers are narrowed down first and entries are
    // looked up for those alone.
    const QString sql =
        QStringLiteral("SELECT e.amount_minor FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                       "WHERE v.voucher_type = ? AND v.status = ? AND v.reversal_of_voucher_id IS NULL AND %1 "
                       "AND e.ledger_id = ? AND NOT EXISTS (SELECT 1 FROM vouchers r WHERE r.reversal_of_voucher_id = v.id "
                       "AND r.status = ?)")
            .arg(kStartsWithKey.arg(QStringLiteral("v.voucher_number")));
    const QString posted = enumName(VoucherStatus::posted);
    // The values follow the placeholders in the finished text. The key is bound twice, once for
    // its length and once for the comparison.
    db_.customSelectEach(sql,
                         {enumName(VoucherType::journal), posted, key, key, asset.accumulatedDepreciationLedgerId, posted},
                         [&](const ResultRow& row) { total -= ColumnTraits<BigInt>::read(row.at(0)); });
    return total;
}

// If more is posted than has accrued, say 1250 against 1200, the result is 0 and not -50. A
// pending request is not considered, so a positive figure here can still be refused by
// postDepreciation.
BigInt FixedAssetRepository::depreciationDue(std::int64_t assetId) const {
    return db_.onWorker([&] {
        const FixedAsset row = asset(assetId);
        if (row.disposalDate) return BigInt(0);
        const BigInt due = DepreciationCalculationEngine::calculate(row, clock_()).accumulatedDepreciationMinor - depreciationPosted(row);
        return due > 0 ? due : BigInt(0);
    });
}

// Matches a pending journal of the asset under any date, so a run held yesterday also blocks one
// today. depreciationPosted does not see held journals; without this test the same amount could be
// posted twice.
bool FixedAssetRepository::hasPendingRequest(const QString& key) const {
    return !db_.customSelect(QStringLiteral("SELECT 1 FROM approval_requests WHERE voucher_type = ? AND status = ? AND %1 LIMIT 1")
                                 .arg(kStartsWithKey.arg(QStringLiteral("voucher_number"))),
                             {enumName(VoucherType::journal), enumName(ApprovalStatus::pending), key, key})
                .empty();
}

// Tries the base, then base-2, base-3 and so on. Only a duplicate moves on to the next number; any
// other refusal leaves the loop and reaches the caller. The suffix goes at the end, so the asset's
// key stays in front.
QString FixedAssetRepository::freeNumber(const QString& base) const {
    VoucherNumbering numbering(db_);
    for (std::int64_t counter = 1;; ++counter) {
        const QString number = counter == 1 ? base : base + QStringLiteral("-%1").arg(counter);
        try {
            numbering.refuseIfUnusable(number, VoucherType::journal);
            return number;
        } catch (const DuplicateVoucherNumberException&) {
        }
    }
}

std::int64_t FixedAssetRepository::postDepreciation(std::int64_t assetId, std::int64_t currencyId, std::int64_t operatorId) {
    // Carries the approval exception out of the transaction. Leaving the lambda by a throw would
    // roll back the stored request along with everything else.
    std::optional<ApprovalRequiredException> held;
    // The checks and the write share one immediate transaction, so no other posting can come
    // between the figure computed here and the voucher that carries it.
    const std::int64_t voucherId = db_.transaction([&]() -> std::int64_t {
        const FixedAsset row = asset(assetId);
        if (row.disposalDate) {
            throw RefusedState(QStringLiteral("This asset has been disposed and can no longer accrue depreciation"),
                               RefusalReason::assetDisposed);
        }
        // One reading of the clock serves the calculation, the number, the voucher date and the
        // posting row, so a run around midnight cannot mix two days.
        const QDateTime now = clock_();
        const DepreciationResult result = DepreciationCalculationEngine::calculate(row, now);
        const QString key = depreciationKey(row.id);
        if (hasPendingRequest(key)) {
            throw RefusedState(QStringLiteral("Depreciation for %1 is waiting for approval").arg(row.name),
                               RefusalReason::depreciationAwaitingApproval, {row.name});
        }
        const BigInt due = result.accumulatedDepreciationMinor - depreciationPosted(row);
        if (due <= 0) {
            throw RefusedArgument(QStringLiteral("No new depreciation to post since the last run"), RefusalReason::noNewDepreciation);
        }
        const QString number = freeNumber(key + now.date().toString(Qt::ISODate));
        try {
            // With 5000 accrued and 3000 posted, due is 2000: the expense line carries +2000 and
            // the accumulated line -2000, so the journal sums to zero.
            const std::int64_t id = vouchers_.postVoucher(NewVoucher{
                .voucherType = VoucherType::journal,
                .voucherNumber = number,
                .voucherDate = now,
                .narration = QStringLiteral("Depreciation — ") + row.name,
                .lines = {VoucherLineInput{.ledgerId = row.depreciationExpenseLedgerId, .amountMinor = due, .currencyId = currencyId},
                          VoucherLineInput{.ledgerId = row.accumulatedDepreciationLedgerId, .amountMinor = -due, .currencyId = currencyId}},
                .operatorId = operatorId,
                .acknowledgeDuplicateWarning = true,
            });
            // Stores the accumulated total as of now, 5000 in that example, and not the 2000 of
            // this run.
            db_.assetDepreciationPostings().insert(
                AssetDepreciationPostingsCompanion::insert(row.id, now, result.accumulatedDepreciationMinor, id));
            return id;
        } catch (const ApprovalRequiredException& e) {
            // The request that holds the journal is kept; it is posted, or not, by the approvals.
            held = e;
            // This 0 never reaches the caller as a voucher id, because the held exception is
            // thrown right after the commit.
            return 0;
        }
    });
    if (held) throw *held;
    return voucherId;
}
