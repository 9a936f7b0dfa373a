#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/currencies_table.h"

#include <QString>

#include <cstdint>
#include <optional>

// How the HR screen shows and reads amounts and rates, all in the base currency's minor units.
namespace hr_formats {

// Grouped, with the currency's symbol, in en_US conventions in both languages.
QString money(const BigInt& amount, const Currency& currency);
// Blank reads as zero; an unreadable text as nothing. A negative amount passes through: the
// repositories refuse it with their own sentence.
std::optional<BigInt> parseAmount(const QString& text, const Currency& currency);
// The text put back into an amount field: empty for zero, the fraction only when it has a digit
// other than 0 (then all of its digits).
QString majorText(const BigInt& amount, const Currency& currency);
// A percentage rate field's text for basis points: empty for none or zero, "10", "9.75", "10.5".
QString rateText(std::optional<std::int64_t> basisPoints);
// Basis points from a typed percentage: blank is 0; a negative or unreadable text is nothing.
std::optional<std::int64_t> basisPoints(const QString& text);
// A real in its shortest decimal form, a whole number keeping ".0" ("5.0", "2.5").
QString rateDecimal(double value);

}  // namespace hr_formats
