/*
 * Defines the bill_allocations table and builds the companion that sets part of a voucher's amount
 * against a bill.
 */
#include "data/db/tables/bill_allocations_table.h"

KELVARO_DEFINE_TABLE(BillAllocationsTable, BillAllocation, BillAllocationsCompanion, "bill_allocations",
                     KELVARO_BILL_ALLOCATIONS_COLUMNS)

BillAllocationsCompanion BillAllocationsCompanion::insert(std::int64_t voucherId, std::int64_t billReferenceId,
                                                          BigInt allocatedAmountMinor) {
    // id and createdAt are left to their defaults, so the three arguments make a full row.
    BillAllocationsCompanion h;
    h.voucherId = voucherId;
    h.billReferenceId = billReferenceId;
    h.allocatedAmountMinor = std::move(allocatedAmountMinor);
    return h;
}
