#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// Purchases by their normalised supplier invoice number, by supplier and date, and by supplier and
// stock amount, so the purchases an invoice could repeat are found without reading every voucher
// or every purchase of a supplier (the company file has no index on numbers, parties or amounts).
//
// The answers come from the connection's lookup tables (VoucherLookupStore), brought up to the
// rows of the file before each answer. On a read-only file they cannot be written, and the
// answers come from plain reads of the file.
class PurchaseReferenceIndex {
public:
    // The ids of purchase vouchers, of any status, whose number normalises to `referenceKey`
    // (see DuplicateInvoiceDetector::normaliseReference), in id order.
    static std::vector<std::int64_t> purchasesWithReference(AppDatabase& db, const QString& referenceKey);

    // The ids, in id order, of the purchases of `partyLedgerId` (of any status) dated from
    // `closeFrom` to `closeTo`, together with those dated from `from` to `to` whose stock lines'
    // absolute amounts add up to `stockTotal` (decimal text), when one is given. Not for
    // read-only files.
    static std::vector<std::int64_t> partyPurchases(AppDatabase& db, std::int64_t partyLedgerId, std::int64_t closeFrom,
                                                    std::int64_t closeTo, const std::optional<QString>& stockTotal,
                                                    std::int64_t from, std::int64_t to);
};
