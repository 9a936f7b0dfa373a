/*
 * Declares the types that record when an order voucher was fulfilled and by whom.
 */
#pragma once

#include "data/db/sql/table.h"

/* There is no autoId column here; voucherId both identifies the row and refers to vouchers, so a
   voucher has at most one fulfilment. */
#define KELVARO_ORDER_FULFILMENTS_COLUMNS(C)                                          \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))     \
    C(fulfilledAt, QDateTime, "fulfilled_at", col::plain())                           \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))

KELVARO_ROW(OrderFulfilment, KELVARO_ORDER_FULFILMENTS_COLUMNS)
KELVARO_HOLDER(OrderFulfilmentsCompanion, KELVARO_ORDER_FULFILMENTS_COLUMNS,
    static OrderFulfilmentsCompanion insert(QDateTime fulfilledAt, std::int64_t operatorId);)
KELVARO_TABLE(OrderFulfilmentsTable, OrderFulfilment, OrderFulfilmentsCompanion)
