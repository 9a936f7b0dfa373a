#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/rbac/guarded_action.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AccessGuard;
class QObject;
class TableWatch;

// One item line of an order or a note: a whole number of the item's units, an optional rate in
// minor units of the base currency and an optional location.
struct ReferenceVoucherLineInput {
    std::int64_t stockItemId = 0;
    BigInt quantityMinor{};
    std::optional<BigInt> rateMinor{};
    std::optional<std::int64_t> godownId{};
    std::int64_t lineOrder = 0;
};

// Sales and purchase orders, delivery and receipt notes: documents with item lines that touch
// neither the ledgers nor the stock. Orders stay open until an operator marks them fulfilled; the
// year close carries the open ones into the next year.
class ReferenceVoucherRepository {
public:
    // With a guard, the operator a write names must be the one signed in (anyone else, and everyone
    // in a year opened read-only, counts as viewer). The year close builds one without a guard over
    // the file it closes. A deactivated operator counts as viewer either way.
    ReferenceVoucherRepository(AppDatabase& db, const AccessGuard* guard = nullptr, Clock clock = systemClock());

    static bool isReferenceType(VoucherType type);
    static bool isOrder(VoucherType type) { return type == VoucherType::salesOrder || type == VoucherType::purchaseOrder; }

    // Writes the voucher, its lines, the audit row and the outbox row in one transaction and gives
    // the voucher's id. Refusals come before anything is written and consume no number.
    std::int64_t postReferenceVoucher(const std::vector<ReferenceVoucherLineInput>& lines, const std::optional<QString>& narration,
                                      std::int64_t operatorId, std::optional<std::int64_t> partyLedgerId,
                                      const QDateTime& voucherDate, const QString& voucherNumber, VoucherType voucherType);

    // Marks an order fulfilled or open again; nothing is written when it already is.
    void setFulfilled(bool fulfilled, std::int64_t operatorId, std::int64_t voucherId);
    bool isFulfilled(std::int64_t voucherId) const;

    std::vector<ReferenceVoucherLine> linesFor(std::int64_t voucherId) const;
    // Every voucher of the type, whatever its status, newest date first.
    std::vector<Voucher> byType(VoucherType type) const;
    // Posted sales and purchase orders without a fulfilment mark, oldest date first, then by id.
    std::vector<Voucher> openOrders() const;

    // The stock items and locations an order's lines choose from, in stored order.
    std::vector<StockItem> stockItems() const;
    std::vector<Godown> godowns() const;
    TableWatch* watchStockItems(QObject* context, std::function<void(std::vector<StockItem>)> onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchGodowns(QObject* context, std::function<void(std::vector<Godown>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;

    TableWatch* watchByType(VoucherType type, QObject* context, std::function<void(std::vector<Voucher>)> onResult,
                            std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchFulfilled(std::int64_t voucherId, QObject* context, std::function<void(bool)> onResult,
                               std::function<void(std::exception_ptr)> onError = {}) const;

private:
    // Throws PermissionDeniedException for `action` unless the operator may write orders.
    void refuseUnlessAllowed(std::int64_t operatorId, GuardedAction action) const;

    AppDatabase& db_;
    const AccessGuard* guard_;
    Clock clock_;
    AuditComplianceRepository audit_;
    DeltaSyncQueueRepository outbox_;
};
