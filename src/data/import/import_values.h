#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QDate>
#include <QString>

#include <optional>

// How the import reads the text of one cell. Every reader gives a value or nothing; what
// nothing means for the row is the planner's business.
namespace ImportValues {

// Trimmed and lower-cased: two names are the same when their key forms are equal.
QString keyForm(const QString& text);
// Trimmed, lower-cased, without white space, underscores and hyphens: what word readers compare.
QString wordForm(const QString& text);

std::optional<bool> parseYesNo(const QString& text);
// True for debit, false for credit.
std::optional<bool> parseDrCr(const QString& text);
std::optional<LedgerNature> parseNature(const QString& text);
std::optional<VatTreatment> parseVatTreatment(const QString& text);
// FIFO and weighted average only.
std::optional<CostingMethod> parseCostingMethod(const QString& text);
// Any voucher type by name; the planner limits it to those that carry ledger lines.
std::optional<VoucherType> parseVoucherType(const QString& text);
std::optional<VatLineRole> parseVatRole(const QString& text);
// 0 or from 1 to 100 inclusive, "%" allowed; never a non-finite value.
std::optional<double> parsePercent(const QString& text);
// Digits only (thousands separators allowed); none with more digits than a value of the books,
// told by counting them.
std::optional<BigInt> parseWholeNumber(const QString& text);
// The four date forms of the template; only days that exist.
std::optional<QDate> parseImportDate(const QString& text);
// A finite decimal number above zero, digits folded.
std::optional<double> parsePositiveRate(const QString& text);
// Whether the Bill text asks for a new bill.
bool isNewBillMarker(const QString& text);

}  // namespace ImportValues
