#pragma once

#include "core/money/big_int.h"
#include "data/audit/json_text.h"
#include "data/db/enums.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

class AppDatabase;

// A commercial warning that a check raised for the voucher being posted: the exception to throw
// while it is not acknowledged, and what its override audit row records once it is.
struct CommercialWarning {
    // A PostingWarningException.
    std::exception_ptr warning;
    QString overrideAction;
    // The override row's snapshot beside the voucher's own id and number.
    Json overrideDetails;
};

// The two commercial checks posting runs for sales and purchases with a party: the customer's
// credit and the comparison with earlier supplier invoices. Posting reaches the analysis engines
// only through this seam, so the engines can change without touching the gate.
class CommercialPostingChecks {
public:
    virtual ~CommercialPostingChecks() = default;

    // A sale of `amountMinor` to `customerLedgerId`; a warning when the credit check says to warn.
    virtual std::optional<CommercialWarning> creditWarning(AppDatabase& db, std::int64_t customerLedgerId, const BigInt& amountMinor,
                                                           OperatorRole role) const = 0;

    // A purchase of `amountMinor` from `supplierLedgerId`; a warning for the first likely duplicate.
    virtual std::optional<CommercialWarning> duplicateInvoiceWarning(AppDatabase& db, const BigInt& amountMinor,
                                                                     const QDateTime& voucherDate, const QString& voucherNumber,
                                                                     std::int64_t supplierLedgerId) const = 0;

    // Posting calls these around the writes of each voucher it posts, inside its transaction, so
    // that checks keeping what they read between postings can tell the gate's own writes from
    // anything else written to the file.
    virtual void beforeOwnWrites(AppDatabase&) const {}
    virtual void afterOwnWrites(AppDatabase&) const {}
};
