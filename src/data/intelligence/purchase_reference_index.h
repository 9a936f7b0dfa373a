#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class AppDatabase;

// Purchases by their normalised supplier invoice number, so another supplier's invoice with the
// same number is found without reading every voucher (the company file has no index on numbers).
//
// The index is a table of the connection's temporary schema, never of the file: it is filled from
// `vouchers` on first use and afterwards catches up on the rows above the highest id it has read,
// a range read on the primary key. Temporary triggers follow updates and deletes made through this
// connection (only drafts can change at all): a changed voucher is read again at the next catch-up.
// Being part of the connection, it joins the caller's transaction: a rollback undoes what it
// learned. On a read-only file it cannot be written, and the answer comes from a plain read.
class PurchaseReferenceIndex {
public:
    // The ids of purchase vouchers, of any status, whose number normalises to `referenceKey`
    // (see DuplicateInvoiceDetector::normaliseReference), in id order.
    static std::vector<std::int64_t> purchasesWithReference(AppDatabase& db, const QString& referenceKey);

private:
    static void catchUp(AppDatabase& db);
};
