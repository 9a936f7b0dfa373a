/*
 * Turns a duplicate warning into an exception with a readable message.
 */
#include "data/fraud/possible_duplicate_voucher_exception.h"

#include "data/db/sql/column_types.h"

// The base class is initialised before `warning_`, so the text is built before the warning is
// moved away.
PossibleDuplicateVoucherException::PossibleDuplicateVoucherException(DuplicateVoucherWarning warning)
    : std::runtime_error("Possible duplicate of voucher " + warning.conflictingVoucherNumber.toStdString() + " (posted " +
                         dateTimeText(warning.conflictingVoucherDate).toStdString() +
                         ") — pass acknowledgeDuplicateWarning: true to post anyway."),
      warning_(std::move(warning)) {}
