#pragma once

#include "core/money/big_int.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// An amount of one currency: an exact count of minor units (halalas, cents) with the currency's
// decimal places and symbol. Amounts travel from the input field to the books and back as
// integers; floating values appear only where a screen or document needs one for display.
class Money {
public:
    // `decimalPlaces` is 0 or more; `symbol` is the currency's symbol, or empty when it has none.
    Money(BigInt minorUnits, std::int64_t decimalPlaces, QString symbol);

    // The amount typed as `text` in major units; text that gives no amount becomes zero.
    static Money fromMajorUnitsText(const QString& text, const QString& symbol, std::int64_t decimalPlaces);

    // `text` with Arabic-Indic and Extended Arabic-Indic digits turned into "0"–"9", the Arabic
    // decimal separator into "." and the Arabic thousands separator into ","; nothing else changes.
    static QString westernNumerals(const QString& text);

    // The typed amount in minor units, or nothing when `text` is not an amount. Surplus decimals
    // round half away from zero on the first dropped digit alone.
    static std::optional<BigInt> tryParseMinorUnits(const QString& text, std::int64_t decimalPlaces);

    const BigInt& minorUnits() const { return minorUnits_; }
    std::int64_t decimalPlaces() const { return decimalPlaces_; }
    const QString& symbol() const { return symbol_; }
    // Amounts print in en_US number conventions whatever language the interface shows.
    QString locale() const { return QStringLiteral("en_US"); }

    bool isZero() const { return minorUnits_.is_zero(); }

    // Both operands must be amounts of one currency; the result keeps the left one's places and symbol.
    Money operator-(const Money& other) const;

    // The amount in major units, for display and proportions only; never stored.
    double toDisplayDouble() const;

    // "-SAR1,234.56": grouped, with the symbol and exactly `decimalPlaces` decimals.
    QString format() const;
    // "-1,234.56": as `format` without the symbol.
    QString formatNumberOnly() const;
    // "-1234.56": exact, ungrouped; `tryParseMinorUnits` reads it back to the same minor units.
    QString toPlainText() const;

    bool operator==(const Money& other) const;

private:
    Money withMinorUnits(BigInt minorUnits) const;
    QString formatWithSymbol(const QString& symbol) const;

    BigInt minorUnits_;
    std::int64_t decimalPlaces_;
    QString symbol_;
};

size_t qHash(const Money& money, size_t seed = 0);

template <>
struct std::hash<Money> {
    size_t operator()(const Money& money) const { return qHash(money); }
};
