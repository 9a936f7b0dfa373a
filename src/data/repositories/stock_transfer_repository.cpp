/*
 * Records a move of stock between two locations: the arguments and the operator's permission are
 * checked before any database work, then one transaction replays the source's balance and writes
 * the transfer with everything that follows from it. The balance at a location comes from the
 * replay of movements, both for the check and for `quantityByGodown`, so the inserted row is
 * itself what changes later answers.
 */
#include "data/repositories/stock_transfer_repository.h"

#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

// The base class is initialised before the members, so the message reads both amounts before they
// are moved into the fields.
InsufficientStockAtLocationException::InsufficientStockAtLocationException(BigInt askedMinor, BigInt availableMinor)
    : std::runtime_error("Only " + availableMinor.str() + " available at this location, cannot transfer " + askedMinor.str()),
      asked_(std::move(askedMinor)),
      available_(std::move(availableMinor)) {}

StockTransferRepository::StockTransferRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

std::int64_t StockTransferRepository::transfer(std::int64_t fromGodownId, std::int64_t operatorId, const BigInt& quantityMinor,
                                               std::int64_t stockItemId, std::int64_t toGodownId, const QDateTime& transferDate,
                                               const QString& voucherNumber) const {
    if (fromGodownId == toGodownId) {
        throw RefusedArgument(QStringLiteral("Source and destination locations must be different"), RefusalReason::transferSameLocation);
    }
    if (quantityMinor <= 0) {
        throw RefusedArgument(QStringLiteral("Transfer quantity must be positive"), RefusalReason::transferQuantityNotPositive);
    }
    guard_.requireActing(operatorId, OperatorPermissions::requiredFor(GuardedAction::transferStock), GuardedAction::transferStock);

    return db_.transaction([&] {
        // Checked inside the write transaction: nothing another tab writes can fall between the
        // check and the row. The lowest balance from the end of the transfer day on counts every
        // later issue, sales dated after the transfer included.
        const auto replay = LocationStockEngine::replayAll(
            db_, {.stockItemIds = std::set<std::int64_t>{stockItemId}, .lowestFrom = transferDate});
        // An item the replay gives no entry for counts as holding nothing, and so does a location
        // missing from its lowest balances; either way any quantity above zero is refused.
        const auto found = replay.find(stockItemId);
        const BigInt available = found == replay.end() ? BigInt(0) : found->second.lowestByGodown.valueOr0(fromGodownId);
        // With 10 at the source after the transfer day and a sale of 7 dated a week later, the
        // lowest balance is 3: a transfer of 3 passes and one of 4 is refused.
        if (available < quantityMinor) throw InsufficientStockAtLocationException(quantityMinor, available);

        const std::int64_t id = db_.stockTransfers().insert(StockTransfersCompanion::insert(
            stockItemId, fromGodownId, toGodownId, quantityMinor, transferDate, voucherNumber, operatorId));
        Json details = Json::object();
        details["stockItemId"] = stockItemId;
        details["fromGodownId"] = fromGodownId;
        details["toGodownId"] = toGodownId;
        // Written as decimal text, since a `BigInt` can exceed what a JSON number holds exactly.
        details["quantityMinor"] = quantityMinor.str();
        details["voucherNumber"] = JsonText::text(voucherNumber);
        details["transferDate"] = JsonText::text(transferDate.toString(Qt::ISODateWithMs));
        AuditComplianceRepository(db_, clock_).logAction(QStringLiteral("transfer"), details, id, QStringLiteral("stock_transfer"), operatorId);

        // The insert gives back only the id, while the queue entry is filed under the row's
        // `syncUuid`, so the row is read again within the same transaction.
        const StockTransfer written = db_.stockTransfers().selectSingle(QStringLiteral("WHERE id = ?"), {id});
        DeltaSyncQueueRepository(db_).enqueue(
            written.syncUuid, QStringLiteral("stock_transfers"), QStringLiteral("insert"),
            DeltaSyncQueueRepository::stockTransferPayload(id, stockItemId, fromGodownId, toGodownId, quantityMinor));
        // The total does not change, but the cache is rewritten with the rows that moved.
        StockQuantityCache::refresh(db_, {stockItemId});
        return id;
    });
}

GodownQuantities StockTransferRepository::quantityByGodown(std::int64_t stockItemId) const {
    return LocationStockEngine::quantityByGodown(db_, stockItemId);
}
