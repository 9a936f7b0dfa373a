/*
 * Declares the bill_allocations table, which links vouchers to bill references with an amount on
 * each link, so one voucher can cover several bills and one bill can be met by several vouchers.
 */
#pragma once

#include "data/db/sql/table.h"

/* The voucher and bill pair is not declared unique, so readers should add up the matching rows and
   not expect just one. */
#define KELVARO_BILL_ALLOCATIONS_COLUMNS(C)                                                            \
    C(id, std::int64_t, "id", col::autoId())                                                           \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))                      \
    C(billReferenceId, std::int64_t, "bill_reference_id", col::plain().references("bill_references"))  \
    C(allocatedAmountMinor, BigInt, "allocated_amount_minor", col::plain())                            \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(BillAllocation, KELVARO_BILL_ALLOCATIONS_COLUMNS)
KELVARO_HOLDER(BillAllocationsCompanion, KELVARO_BILL_ALLOCATIONS_COLUMNS,
    static BillAllocationsCompanion insert(std::int64_t voucherId, std::int64_t billReferenceId,
                                           BigInt allocatedAmountMinor);)
KELVARO_TABLE(BillAllocationsTable, BillAllocation, BillAllocationsCompanion)
