/*
 * Stands in for the commercial checks during posting tests. Two switches decide whether a credit
 * or a duplicate-invoice warning comes back, and the arguments of the latest call are kept for the
 * test to inspect. Recording comes before the switch is looked at, so a check that stays silent is
 * counted too.
 */
#pragma once

#include "data/intelligence/commercial_warnings.h"
#include "data/repositories/commercial_posting_checks.h"

#include <stdexcept>

// Commercial checks that warn when told to, recording what posting asked them.
class FakeCommercialChecks : public CommercialPostingChecks {
public:
    // Has two bases so that a handler can catch it either as a standard runtime error or as a
    // posting warning.
    class CreditWarning : public std::runtime_error, public PostingWarningException {
    public:
        CreditWarning() : std::runtime_error("credit warning") {}
    };
    class InvoiceWarning : public std::runtime_error, public PostingWarningException {
    public:
        InvoiceWarning() : std::runtime_error("duplicate invoice warning") {}
    };

    std::optional<CommercialWarning> creditWarning(AppDatabase&, std::int64_t customerLedgerId, const BigInt& amountMinor,
                                                   OperatorRole role) const override {
        ++creditCalls;
        lastParty = customerLedgerId;
        lastAmount = amountMinor;
        lastRole = role;
        if (!creditWarns) return std::nullopt;
        Json details = Json::object();
        details["customerLedgerId"] = customerLedgerId;
        // The exposure is made up as the amount plus 5,000 and stored as text: an amount of 450
        // gives "5450".
        details["exposureMinor"] = BigInt(amountMinor + 5000).str();
        details["creditLimitMinor"] = "1000";
        details["paymentScore"] = 40;
        // The exception travels inside the result as a pointer and is not thrown here; the caller
        // decides whether to raise it.
        return CommercialWarning{std::make_exception_ptr(CreditWarning()), QStringLiteral("credit_warning_overridden"), details};
    }

    std::optional<CommercialWarning> duplicateInvoiceWarning(AppDatabase&, const BigInt& amountMinor, const QDateTime&,
                                                             const QString&, std::int64_t supplierLedgerId) const override {
        // `lastParty` and `lastAmount` are shared with the credit check and hold whichever call
        // came last. `lastRole` is left alone here.
        ++invoiceCalls;
        lastParty = supplierLedgerId;
        lastAmount = amountMinor;
        if (!invoiceWarns) return std::nullopt;
        Json details = Json::object();
        details["matchedVoucherId"] = 1;
        details["matchedVoucherNumber"] = "INV-1";
        details["riskScore"] = 80;
        details["signals"] = Json::array({"same_supplier"});
        return CommercialWarning{std::make_exception_ptr(InvoiceWarning()), QStringLiteral("duplicate_invoice_warning_overridden"),
                                 details};
    }

    bool creditWarns = false;
    bool invoiceWarns = false;
    // Mutable because the overridden methods are const and still have to record their calls.
    mutable int creditCalls = 0;
    mutable int invoiceCalls = 0;
    mutable std::int64_t lastParty = 0;
    mutable BigInt lastAmount;
    mutable OperatorRole lastRole = OperatorRole::viewer;
};
