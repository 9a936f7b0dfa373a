#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/repositories/fiscal_period.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <stdexcept>

// The refusals of voucher posting that carry data worth telling the user. Each one is raised
// before anything is written, or inside the posting transaction so that it rolls back.

// The lines do not sum to zero.
class UnbalancedVoucherException : public std::runtime_error {
public:
    explicit UnbalancedVoucherException(BigInt difference);
    const BigInt& difference() const { return difference_; }

private:
    BigInt difference_;
};

// A typed number begins with the prefix kept for reversals.
class ReservedVoucherNumberException : public std::runtime_error {
public:
    static constexpr auto reversalPrefix = "REV-";

    explicit ReservedVoucherNumberException(QString number);
    const QString& number() const { return number_; }

private:
    QString number_;
};

// The voucher number is blank.
class VoucherNumberRequiredException : public std::runtime_error {
public:
    VoucherNumberRequiredException();
};

// The number is taken by a voucher of the same type or held by a pending approval request of it.
class DuplicateVoucherNumberException : public std::runtime_error {
public:
    DuplicateVoucherNumberException(VoucherType type, QString number);
    VoucherType type() const { return type_; }
    const QString& number() const { return number_; }

private:
    VoucherType type_;
    QString number_;
};

// The voucher date lies outside the open fiscal year.
class VoucherDateOutsideFiscalYearException : public std::runtime_error {
public:
    VoucherDateOutsideFiscalYearException(QDateTime voucherDate, FiscalPeriod period);
    const QDateTime& voucherDate() const { return voucherDate_; }
    const FiscalPeriod& period() const { return period_; }

private:
    QDateTime voucherDate_;
    FiscalPeriod period_;
};

// An allocation cannot be set against a bill: zero, of the bill's own sign, or larger than its open amount.
class BillAllocationRefusedException : public std::runtime_error {
public:
    BillAllocationRefusedException(QString billReference, BigInt openAmount, BigInt allocation);
    const QString& billReference() const { return billReference_; }
    const BigInt& openAmount() const { return openAmount_; }
    const BigInt& allocation() const { return allocation_; }

private:
    QString billReference_;
    BigInt openAmount_;
    BigInt allocation_;
};

enum class StockLineRefusal {
    notAStockVoucher,  // the voucher type moves no stock
    wrongDirection,    // stock in on a sale or out on a purchase
    notEnoughStock,    // a location would go below zero
};

template <>
struct EnumTraits<StockLineRefusal> {
    static constexpr std::string_view typeName = "StockLineRefusal";
    static constexpr auto names = std::to_array<std::string_view>({"notAStockVoucher", "wrongDirection", "notEnoughStock"});
};

// One item's shortfall at one location, in whole units.
struct StockShortfall {
    BigInt needed;
    BigInt available;

    bool operator==(const StockShortfall&) const = default;
};

// Posting refused its stock lines; the shortfalls are listed only for `notEnoughStock`.
class StockLineRefusedException : public std::runtime_error {
public:
    explicit StockLineRefusedException(StockLineRefusal refusal, QList<StockShortfall> shortfalls = {});
    StockLineRefusal refusal() const { return refusal_; }
    const QList<StockShortfall>& shortfalls() const { return shortfalls_; }

private:
    StockLineRefusal refusal_;
    QList<StockShortfall> shortfalls_;
};

// Why a voucher cannot be reversed, in the order the reasons are tested.
enum class ReversalRefusal {
    notPosted,
    isReversal,
    alreadyReversed,
    carriesStock,
    submittedToZatca,
    noLedgerEntries,
};

template <>
struct EnumTraits<ReversalRefusal> {
    static constexpr std::string_view typeName = "ReversalRefusal";
    static constexpr auto names = std::to_array<std::string_view>(
        {"notPosted", "isReversal", "alreadyReversed", "carriesStock", "submittedToZatca", "noLedgerEntries"});
};

class VoucherReversalRefusedException : public std::runtime_error {
public:
    explicit VoucherReversalRefusedException(ReversalRefusal refusal);
    ReversalRefusal refusal() const { return refusal_; }

private:
    ReversalRefusal refusal_;
};
