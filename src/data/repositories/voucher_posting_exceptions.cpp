/*
 * Builds the message of each posting refusal and keeps the figures behind it for the caller. The
 * base class is initialised first and formats its text from the parameters, which are then moved
 * into the members, so the text has to be complete before a member takes its value. Refusals with
 * an enum reason put the enum's name into the text.
 */
#include "data/repositories/voucher_posting_exceptions.h"

namespace {

// Keeps the date alone, as 2024-03-31; the time of day is dropped.
std::string isoDay(const QDateTime& dateTime) { return dateTime.date().toString(Qt::ISODate).toStdString(); }

}  // namespace

UnbalancedVoucherException::UnbalancedVoucherException(BigInt difference)
    : std::runtime_error("Voucher entries do not balance: difference of " + difference.str() + " minor units"),
      difference_(std::move(difference)) {}

// Both values go through one arg call, so a "%1" typed inside the number is printed as it is and
// not taken for a placeholder.
ReservedVoucherNumberException::ReservedVoucherNumberException(QString number)
    : std::runtime_error(QStringLiteral("Voucher numbers starting with %1 are reserved for reversals: %2")
                             .arg(QLatin1String(reversalPrefix), number)
                             .toStdString()),
      number_(std::move(number)) {}

VoucherNumberRequiredException::VoucherNumberRequiredException() : std::runtime_error("A voucher needs a number") {}

DuplicateVoucherNumberException::DuplicateVoucherNumberException(VoucherType type, QString number)
    : std::runtime_error("The number " + number.toStdString() + " is already used by another " +
                         enumName(type).toStdString() + " voucher"),
      type_(type),
      number_(std::move(number)) {}

VoucherDateOutsideFiscalYearException::VoucherDateOutsideFiscalYearException(QDateTime voucherDate, FiscalPeriod period)
    : std::runtime_error("The voucher date " + isoDay(voucherDate) + " is outside the fiscal year " +
                         isoDay(period.firstDay) + " to " + isoDay(period.lastDay)),
      voucherDate_(std::move(voucherDate)),
      period_(std::move(period)) {}

BillAllocationRefusedException::BillAllocationRefusedException(QString billReference, BigInt openAmount, BigInt allocation)
    : std::runtime_error("Bill " + billReference.toStdString() + " has " + openAmount.str() + " open, so " +
                         allocation.str() + " cannot be set against it"),
      billReference_(std::move(billReference)),
      openAmount_(std::move(openAmount)),
      allocation_(std::move(allocation)) {}

// The text names the reason only; the quantities are read from shortfalls().
StockLineRefusedException::StockLineRefusedException(StockLineRefusal refusal, QList<StockShortfall> shortfalls)
    : std::runtime_error("Stock lines refused: " + enumName(refusal).toStdString()),
      refusal_(refusal),
      shortfalls_(std::move(shortfalls)) {}

VoucherReversalRefusedException::VoucherReversalRefusedException(ReversalRefusal refusal)
    : std::runtime_error("This voucher cannot be reversed: " + enumName(refusal).toStdString()), refusal_(refusal) {}
