#pragma once

#include "data/fraud/duplicate_voucher_warning.h"
#include "data/intelligence/commercial_warnings.h"

#include <stdexcept>

// A posted voucher with the same ledger lines lies within two days of the new one. A warning the
// user may override: posting again with acknowledgeDuplicateWarning set goes through.
class PossibleDuplicateVoucherException : public std::runtime_error, public PostingWarningException {
public:
    explicit PossibleDuplicateVoucherException(DuplicateVoucherWarning warning);
    const DuplicateVoucherWarning& warning() const { return warning_; }

private:
    DuplicateVoucherWarning warning_;
};
