#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/duplicate_invoice_match.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

class AppDatabase;

// Looks, before a purchase is posted, for posted purchases within half a year that may be the same
// supplier invoice entered twice. It only reads the books.
//
// Every read is bounded by an index, never by the size of the books:
// - the supplier's own purchases are found through the supplier ledger's entries
//   (idx_voucher_entries_ledger), so the cost follows that supplier's activity;
// - other suppliers' purchases can only match by their number, and are found through the
//   connection's index of normalised purchase numbers (PurchaseReferenceIndex);
// - reversal pairs among the candidates come from the connection's index of reversal links
//   (ReversedVouchers::among), and stock lines by voucher (idx_voucher_inventory_lines_voucher).
class DuplicateInvoiceDetector {
public:
    // Half a year either side of the purchase date, both ends included.
    static constexpr std::int64_t windowSeconds = 15552000;
    // Dates up to this many whole days apart count as close.
    static constexpr std::int64_t closeDateDays = 7;

    // Matches highest risk first; equal risks keep the order in which the purchases were posted.
    // `amountMinor` counts without its sign; `reference` is the supplier's invoice number, which
    // is the purchase's voucher number.
    static QList<DuplicateInvoiceMatch> check(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                              const QString& reference, std::int64_t supplierLedgerId);

    // The matches of `check` whose risk is likely, in the same order, read without the purchases
    // that cannot reach that risk.
    static QList<DuplicateInvoiceMatch> likelyMatches(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                                      const QString& reference, std::int64_t supplierLedgerId);

    // Upper-cased, keeping only A to Z and 0 to 9: "inv 001" and "INV-001" both give "INV001".
    static QString normaliseReference(const QString& text);

private:
    static QList<DuplicateInvoiceMatch> matches(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                                const QString& reference, std::int64_t supplierLedgerId, bool referenceOnly);
};
