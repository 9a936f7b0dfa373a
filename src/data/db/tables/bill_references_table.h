/*
 * Declares the bill_references table, which holds a bill raised on a ledger by a voucher, with its
 * reference text, dates and original amount.
 */
#pragma once

#include "data/db/sql/table.h"

/* No column holds what is still open. That comes from the allocations: an original amount of 1000
   with allocations of 400 and 300 leaves 300. The reference text is not declared unique, so
   identify a bill by its id. */
#define KELVARO_BILL_REFERENCES_COLUMNS(C)                                         \
    C(id, std::int64_t, "id", col::autoId())                                       \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().references("ledgers"))     \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))  \
    C(billReference, QString, "bill_reference", col::plain())                      \
    C(billDate, QDateTime, "bill_date", col::plain())                              \
    C(dueDate, std::optional<QDateTime>, "due_date", col::plain())                 \
    C(originalAmountMinor, BigInt, "original_amount_minor", col::plain())          \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(BillReference, KELVARO_BILL_REFERENCES_COLUMNS)
KELVARO_HOLDER(BillReferencesCompanion, KELVARO_BILL_REFERENCES_COLUMNS,
    static BillReferencesCompanion insert(std::int64_t ledgerId, std::int64_t voucherId, QString billReference,
                                          QDateTime billDate, BigInt originalAmountMinor);)
KELVARO_TABLE(BillReferencesTable, BillReference, BillReferencesCompanion)
