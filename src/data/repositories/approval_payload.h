#pragma once

#include "data/repositories/new_voucher.h"

#include <QString>

#include <stdexcept>

// The held voucher of an approval request as JSON: date, narration, employee, VAT-detail flag,
// ledger lines with their bill allocations, and stock lines, with the keys in a fixed order (not
// sorted). Amounts are decimal text, dates local ISO-8601 text with milliseconds, enumerations
// their names, reals JSON numbers. The voucher's type and number are columns of the request.
class ApprovalPayload {
public:
    // A payload that cannot be read back: a missing key, a value of another kind, an amount that
    // is not a whole decimal number, a date that does not parse, or an unknown enumeration name.
    class ReadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static QString write(const NewVoucher& voucher);

    // The date, narration, employee, VAT-detail flag, lines and stock lines; every other field of
    // the result keeps its default for the caller to fill.
    static NewVoucher read(const QString& json);
    // Only the held voucher's date, for lists that show requests without their lines.
    static QDateTime readVoucherDate(const QString& json);
};
