/*
 * Defines the fulfilment table, keyed by voucher_id, and starts a companion from the time and the
 * operator.
 */
#include "data/db/tables/order_fulfilments_table.h"

KELVARO_DEFINE_TABLE(OrderFulfilmentsTable, OrderFulfilment, OrderFulfilmentsCompanion, "order_fulfilments",
                     KELVARO_ORDER_FULFILMENTS_COLUMNS, {QStringLiteral("voucher_id")}, {})

OrderFulfilmentsCompanion OrderFulfilmentsCompanion::insert(QDateTime fulfilledAt, std::int64_t operatorId) {
    // The voucher id is not a parameter, so the caller sets it on the result to tie the row to a
    // voucher.
    OrderFulfilmentsCompanion h;
    h.fulfilledAt = std::move(fulfilledAt);
    h.operatorId = operatorId;
    return h;
}
