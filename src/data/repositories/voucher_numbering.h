#pragma once

#include "data/db/enums.h"

#include <QString>

class AppDatabase;

// Each voucher type's own run of numbers: proposes the next free number, refuses a number that
// cannot be used, and moves the type's counter past a number once it is posted. Numbers are
// compared within one type, trimmed and without regard to letter case.
class VoucherNumbering {
public:
    explicit VoucherNumbering(AppDatabase& db) : db_(db) {}

    // "SO-", "PO-", "DN-", "RN-" for the reference types, else the type's name in upper case and "-".
    static QString defaultPrefix(VoucherType type);

    // The first number of the type, from its counter on, that no voucher of the type uses and no
    // pending approval request of the type holds. Proposes only: nothing is reserved.
    QString next(VoucherType type);

    // Refuses a blank number (VoucherNumberRequiredException), and, except on purchases, which
    // carry the supplier's own number, one used by a voucher of the type or, when asked, held by
    // a pending approval request of the type (DuplicateVoucherNumberException).
    void refuseIfUnusable(const QString& voucherNumber, VoucherType type, bool includeAwaitingApproval = true);

    // Moves the counter past a posted number of the prefix's form; never backwards. Runs inside
    // the posting transaction. A number of another form, or with a negative count, is left out.
    void advancePast(VoucherType type, const QString& voucherNumber);

    // The number as numbers are compared: trimmed and lower-cased.
    static QString numberKey(const QString& voucherNumber) { return voucherNumber.trimmed().toLower(); }

private:
    bool isTaken(VoucherType type, const QString& numberKey);
    bool isAwaitingApproval(VoucherType type, const QString& numberKey);

    AppDatabase& db_;
};
