/*
 * Defines the bill_references table and builds the companion for a bill from its ledger, voucher,
 * reference text, date and amount.
 */
#include "data/db/tables/bill_references_table.h"

KELVARO_DEFINE_TABLE(BillReferencesTable, BillReference, BillReferencesCompanion, "bill_references",
                     KELVARO_BILL_REFERENCES_COLUMNS)

BillReferencesCompanion BillReferencesCompanion::insert(std::int64_t ledgerId, std::int64_t voucherId,
                                                        QString billReference, QDateTime billDate,
                                                        BigInt originalAmountMinor) {
    // dueDate stays absent unless the caller sets it, so a bill made from these arguments alone
    // has no due date.
    BillReferencesCompanion h;
    h.ledgerId = ledgerId;
    h.voucherId = voucherId;
    h.billReference = std::move(billReference);
    h.billDate = std::move(billDate);
    h.originalAmountMinor = std::move(originalAmountMinor);
    return h;
}
