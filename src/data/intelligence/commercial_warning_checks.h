#pragma once

#include "core/platform/clock.h"
#include "data/intelligence/payment_score_memory.h"
#include "data/repositories/commercial_posting_checks.h"

// The credit check and the duplicate supplier invoice detector as posting asks them: a sale to a
// customer over the limit or paying badly, and a purchase whose first likely match is an earlier
// invoice, come back as their warnings with what the override audit row records.
class CommercialWarningChecks : public CommercialPostingChecks {
public:
    // The clock gives the day the customer's bills are aged to.
    explicit CommercialWarningChecks(Clock clock = systemClock()) : clock_(std::move(clock)) {}

    std::optional<CommercialWarning> creditWarning(AppDatabase& db, std::int64_t customerLedgerId, const BigInt& amountMinor,
                                                   OperatorRole role) const override;

    std::optional<CommercialWarning> duplicateInvoiceWarning(AppDatabase& db, const BigInt& amountMinor, const QDateTime& voucherDate,
                                                             const QString& voucherNumber, std::int64_t supplierLedgerId) const override;

    void beforeOwnWrites(AppDatabase& db) const override;
    void afterOwnWrites(AppDatabase& db) const override;

private:
    Clock clock_;
    // Customers' payment scores read by earlier credit checks, kept while still true.
    mutable PaymentScoreMemory scores_;
};
