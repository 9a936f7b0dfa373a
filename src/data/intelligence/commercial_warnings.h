#pragma once

#include "data/intelligence/credit_limit_warning.h"
#include "data/intelligence/duplicate_invoice_match.h"

#include <stdexcept>

// The common kind of the posting warnings a user may override: a caller that catches one may ask
// the user and post again with the matching acknowledgement flag. Nothing has been written when
// one is thrown. Every such warning is also a std::exception carrying its developer text.
class PostingWarningException {
public:
    virtual ~PostingWarningException() = default;

protected:
    PostingWarningException() = default;
    PostingWarningException(const PostingWarningException&) = default;
    PostingWarningException& operator=(const PostingWarningException&) = default;
};

// A sale to a customer who would go over the credit limit or who pays badly; overridden by
// acknowledgeCreditWarning.
class CreditLimitWarningException : public std::runtime_error, public PostingWarningException {
public:
    explicit CreditLimitWarningException(CreditLimitWarning warning);
    const CreditLimitWarning& warning() const { return warning_; }

private:
    CreditLimitWarning warning_;
};

// A purchase that looks like a supplier invoice already posted; overridden by
// acknowledgeDuplicateInvoiceWarning.
class DuplicateSupplierInvoiceException : public std::runtime_error, public PostingWarningException {
public:
    explicit DuplicateSupplierInvoiceException(DuplicateInvoiceMatch match);
    const DuplicateInvoiceMatch& match() const { return match_; }

private:
    DuplicateInvoiceMatch match_;
};
