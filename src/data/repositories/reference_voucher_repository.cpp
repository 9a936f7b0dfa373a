/*
 * Writes orders and notes as rows of the common vouchers table, with their item lines in a table
 * of their own, and tracks which orders are fulfilled. A write first tests its input and the
 * operator's rights, then opens a transaction that refuses a closed year, changes the rows and
 * adds the audit entry; a new voucher is also queued for sync there. Fulfilment is a separate row
 * whose presence means done, so the voucher row stays unchanged. Open orders are worked out by
 * leaving out those with such a row.
 */
#include "data/repositories/reference_voucher_repository.h"
#include "data/db/books_year.h"

#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/operator_permissions.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/voucher_repository.h"

#include <set>
#include <stdexcept>

namespace {

Json dateText(const QDateTime& value) { return DeltaSyncQueueRepository::isoDateTimeText(value); }

}  // namespace

// The audit member is built from clock_, not from the parameter, which has been moved from by
// then. This needs clock_ to stay declared before audit_ in the class, because members are
// initialised in declaration order.
ReferenceVoucherRepository::ReferenceVoucherRepository(AppDatabase& db, const AccessGuard* guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)), audit_(db, clock_), outbox_(db) {}

// Wider than isOrder: notes may be posted through this class, but setFulfilled accepts orders
// alone.
bool ReferenceVoucherRepository::isReferenceType(VoucherType type) {
    return isOrder(type) || type == VoucherType::deliveryNote || type == VoucherType::receiptNote;
}

// Works by lowering the role rather than by separate errors. A deactivated operator, or one who is
// not signed in, is treated as a viewer, and the action's own rule then decides; a refusal
// therefore names viewer, whatever role is stored.
void ReferenceVoucherRepository::refuseUnlessAllowed(std::int64_t operatorId, GuardedAction action) const {
    // The role is read from the database on each call, so a changed role or a deactivation takes
    // effect at the next write.
    const auto rows = db_.customSelect(QStringLiteral("SELECT role, is_active FROM operators WHERE id = ?"), {operatorId});
    if (rows.empty()) throw MissingRowException(QStringLiteral("No operator %1").arg(operatorId));
    // A stored role text that matches no known role also counts as viewer, so it cannot grant
    // more.
    OperatorRole role = enumFromName<OperatorRole>(rows.front().at(0).text()).value_or(OperatorRole::viewer);
    // A deactivated operator may no longer act on the books, and nobody acts in another's name or
    // in a year opened only to look at it.
    if (rows.front().at(1).integer() == 0) role = OperatorRole::viewer;
    // Without a guard there is no signed-in operator to compare with, and the stored role and
    // active flag alone decide.
    if (guard_ && guard_->signedInOperatorId() != operatorId) role = OperatorRole::viewer;
    if (!OperatorPermissions::requiredFor(action)(role)) throw PermissionDeniedException(action, role);
}

std::int64_t ReferenceVoucherRepository::postReferenceVoucher(const std::vector<ReferenceVoucherLineInput>& lines,
                                                              const std::optional<QString>& narration, std::int64_t operatorId,
                                                              std::optional<std::int64_t> partyLedgerId,
                                                              const QDateTime& voucherDate, const QString& voucherNumber,
                                                              VoucherType voucherType) {
    // A wrong type is a mistake in the calling code, so it raises a standard exception, while
    // input an operator can correct raises a refusal with a reason.
    if (!isReferenceType(voucherType)) {
        throw std::invalid_argument(QStringLiteral("%1.%2 is not a reference voucher type")
                                        .arg(QLatin1String(EnumTraits<VoucherType>::typeName.data(),
                                                           qsizetype(EnumTraits<VoucherType>::typeName.size())),
                                             enumName(voucherType))
                                        .toStdString());
    }
    if (lines.empty()) {
        throw RefusedArgument(QStringLiteral("A reference voucher must have at least one line"),
                              RefusalReason::referenceVoucherNeedsLines);
    }
    if (VoucherRepository::isReservedVoucherNumber(voucherNumber)) throw ReservedVoucherNumberException(voucherNumber);
    // Permission and number are tested before the transaction opens, so these refusals have
    // nothing to roll back.
    refuseUnlessAllowed(operatorId, GuardedAction::postOrders);
    VoucherNumbering(db_).refuseIfUnusable(voucherNumber, voucherType, true);

    return db_.transaction([&] {
        // Read inside the write transaction, as a posting does: a close committed by another
        // copy since this one opened the year is seen here.
        books_year::refuseIfClosed(db_);
        // The voucher is posted from the start, with no draft or approval step in between.
        // openOrders depends on this status.
        auto row = VouchersCompanion::insert(voucherType, voucherNumber, voucherDate, VoucherStatus::posted);
        row.narration = narration;
        // The moment of writing, which may differ from the voucher date chosen by the caller.
        row.postedAt = std::optional<QDateTime>(clock_());
        row.partyLedgerId = partyLedgerId;
        const std::int64_t voucherId = db_.vouchers().insert(row);

        // The number comes from the caller and need not be the next in the series, so the
        // numbering is told which one was used. Inside the transaction, a later failure undoes
        // this step too.
        VoucherNumbering(db_).advancePast(voucherType, voucherNumber);

        Json snapshotLines = Json::array();
        // Rows and audit lines are built in the same pass, so the snapshot lists the lines in the
        // order they were inserted.
        for (const ReferenceVoucherLineInput& line : lines) {
            auto holder = ReferenceVoucherLinesCompanion::insert(voucherId, line.stockItemId, line.quantityMinor);
            holder.rateMinor = line.rateMinor;
            holder.godownId = line.godownId;
            // The position is the caller's and is not checked for duplicates; linesFor settles
            // ties by id, which is the order of insertion.
            holder.lineOrder = line.lineOrder;
            db_.referenceVoucherLines().insert(holder);
            Json entry = Json::object();
            entry["stockItemId"] = line.stockItemId;
            // Amounts go into the JSON as decimal text because many JSON readers hold numbers as
            // doubles, which are exact just up to 2^53: 9007199254740993 would come back as
            // 9007199254740992.
            entry["quantityMinor"] = line.quantityMinor.str();
            // Null means that no rate was given, which differs from a rate of zero, written as
            // "0".
            entry["rateMinor"] = line.rateMinor ? Json(line.rateMinor->str()) : Json(nullptr);
            snapshotLines.push_back(std::move(entry));
        }

        Json snapshot = Json::object();
        snapshot["voucherType"] = enumName(voucherType).toStdString();
        snapshot["voucherNumber"] = JsonText::text(voucherNumber);
        snapshot["voucherDate"] = dateText(voucherDate);
        snapshot["partyLedgerId"] = partyLedgerId ? Json(*partyLedgerId) : Json(nullptr);
        snapshot["lines"] = std::move(snapshotLines);
        audit_.logAction(QStringLiteral("post_reference_voucher"), snapshot, voucherId, QStringLiteral("voucher"), operatorId);

        // The row is read back for its sync identifier, which is not set above but is needed to
        // queue the change.
        const Voucher written = db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
        Json payload = Json::object();
        payload["id"] = voucherId;
        payload["voucherType"] = enumName(voucherType).toStdString();
        payload["voucherNumber"] = JsonText::text(voucherNumber);
        payload["status"] = "posted";
        // Queued in the same transaction, so a voucher that is rolled back leaves no entry to be
        // sent.
        outbox_.enqueue(written.syncUuid, QStringLiteral("vouchers"), QStringLiteral("insert"), payload);
        return voucherId;
    });
}

// Sets a wanted state rather than toggling, so repeating a call is harmless: the second one finds
// the state reached and adds neither a row nor an audit entry.
void ReferenceVoucherRepository::setFulfilled(bool fulfilled, std::int64_t operatorId, std::int64_t voucherId) {
    refuseUnlessAllowed(operatorId, GuardedAction::markOrdersFulfilled);
    const Voucher order = db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
    if (!isOrder(order.voucherType)) {
        throw RefusedArgument(QStringLiteral("Only a sales order or a purchase order can be marked fulfilled"),
                              RefusalReason::notAnOrder);
    }
    db_.transaction([&] {
        // Tested before the present state is compared, so a closed year refuses even a call that
        // would change nothing.
        books_year::refuseIfClosed(db_);
        if (isFulfilled(voucherId) == fulfilled) return;
        if (fulfilled) {
            // The mark keeps who fulfilled the order and when.
            auto row = OrderFulfilmentsCompanion::insert(clock_(), operatorId);
            row.voucherId = voucherId;
            db_.orderFulfilments().insert(row);
        } else {
            // Reopening deletes the mark together with its operator and time; the audit entries
            // are what still tell of it.
            db_.customStatement(QStringLiteral("DELETE FROM order_fulfilments WHERE voucher_id = ?"), {voucherId});
        }
        Json snapshot = Json::object();
        snapshot["voucherNumber"] = JsonText::text(order.voucherNumber);
        snapshot["fulfilled"] = fulfilled;
        audit_.logAction(fulfilled ? QStringLiteral("mark_order_fulfilled") : QStringLiteral("reopen_order"), snapshot, voucherId,
                         QStringLiteral("voucher"), operatorId);
    });
}

// The answer is whether a row exists, so an unknown voucher id gives false.
bool ReferenceVoucherRepository::isFulfilled(std::int64_t voucherId) const {
    return !db_.customSelect(QStringLiteral("SELECT 1 FROM order_fulfilments WHERE voucher_id = ?"), {voucherId}).empty();
}

std::vector<ReferenceVoucherLine> ReferenceVoucherRepository::linesFor(std::int64_t voucherId) const {
    return db_.referenceVoucherLines().select(QStringLiteral("WHERE voucher_id = ? ORDER BY line_order, id"), {voucherId});
}

// The type is not tested here, so types other than orders and notes can be listed as well.
std::vector<Voucher> ReferenceVoucherRepository::byType(VoucherType type) const {
    return db_.vouchers().select(QStringLiteral("WHERE voucher_type = ? ORDER BY voucher_date DESC, id DESC"), {enumName(type)});
}

std::vector<Voucher> ReferenceVoucherRepository::openOrders() const {
    std::set<std::int64_t> fulfilled;
    // The marked ids are collected once, which saves a query per order. With orders 3, 5 and 8 and
    // a mark on 5, the result is 3 and 8.
    for (const OrderFulfilment& row : db_.orderFulfilments().select()) fulfilled.insert(row.voucherId);
    std::vector<Voucher> open;
    for (Voucher& order : db_.vouchers().select(QStringLiteral("WHERE voucher_type IN (?, ?) AND status = ? ORDER BY voucher_date, id"),
                                                {enumName(VoucherType::salesOrder), enumName(VoucherType::purchaseOrder),
                                                 enumName(VoucherStatus::posted)})) {
        if (!fulfilled.contains(order.id)) open.push_back(std::move(order));
    }
    return open;
}

// Just the vouchers table is watched, since byType reads no other. The query captures this object,
// which must outlive the watch, as with the other watches below.
TableWatch* ReferenceVoucherRepository::watchByType(VoucherType type, QObject* context,
                                                    std::function<void(std::vector<Voucher>)> onResult,
                                                    std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Voucher>>(db_, {QStringLiteral("vouchers")}, context, [this, type] { return byType(type); },
                                            std::move(onResult), std::move(onError));
}

TableWatch* ReferenceVoucherRepository::watchFulfilled(std::int64_t voucherId, QObject* context, std::function<void(bool)> onResult,
                                                       std::function<void(std::exception_ptr)> onError) const {
    // The watch covers the whole table, so a mark on another order can also cause this query to
    // run again.
    return watchQuery<bool>(db_, {QStringLiteral("order_fulfilments")}, context, [this, voucherId] { return isFulfilled(voucherId); },
                            std::move(onResult), std::move(onError));
}

// Ordering by id keeps the list stable when an item is renamed.
std::vector<StockItem> ReferenceVoucherRepository::stockItems() const { return db_.stockItems().select(QStringLiteral("ORDER BY id")); }

std::vector<Godown> ReferenceVoucherRepository::godowns() const { return db_.godowns().select(QStringLiteral("ORDER BY id")); }

TableWatch* ReferenceVoucherRepository::watchStockItems(QObject* context, std::function<void(std::vector<StockItem>)> onResult,
                                                        std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<StockItem>>(db_, {QStringLiteral("stock_items")}, context, [this] { return stockItems(); },
                                              std::move(onResult), std::move(onError));
}

TableWatch* ReferenceVoucherRepository::watchGodowns(QObject* context, std::function<void(std::vector<Godown>)> onResult,
                                                     std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Godown>>(db_, {QStringLiteral("godowns")}, context, [this] { return godowns(); }, std::move(onResult),
                                           std::move(onError));
}
