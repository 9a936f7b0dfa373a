/*
 * Builds the developer text of both posting warnings, which what() returns, while the exception
 * keeps the full warning or match for callers.
 */
#include "data/intelligence/commercial_warnings.h"

namespace {

// Amounts as plain integers of minor units; what is absent reads "null".
template <class T>
std::string orNull(const std::optional<T>& value) {
    if (!value) return "null";
    // The choice is made at compile time because std::to_string does not take a BigInt. A limit of
    // 500000 without a score reads "limit 500000, payment score null".
    if constexpr (std::is_same_v<T, BigInt>) {
        return value->str();
    } else {
        return std::to_string(*value);
    }
}

std::string creditText(const CreditLimitWarning& w) {
    return "Credit warning for " + w.customerName.toStdString() + ": exposure " + w.potentialExposureMinor.str() +
           ", limit " + orNull(w.creditLimitMinor) + ", payment score " + orNull(w.paymentScore) +
           ". Pass acknowledgeCreditWarning: true to post anyway.";
}

std::string duplicateText(const DuplicateInvoiceMatch& m) {
    return "Possible duplicate of purchase " + m.matchedVoucherNumber.toStdString() + " (risk " +
           std::to_string(m.riskScore()) + "). Pass acknowledgeDuplicateInvoiceWarning: true to post anyway.";
}

}  // namespace

// The base is initialised before the member, so the text is built before the warning is moved
// from.
CreditLimitWarningException::CreditLimitWarningException(CreditLimitWarning warning)
    : std::runtime_error(creditText(warning)), warning_(std::move(warning)) {}

DuplicateSupplierInvoiceException::DuplicateSupplierInvoiceException(DuplicateInvoiceMatch match)
    : std::runtime_error(duplicateText(match)), match_(std::move(match)) {}
