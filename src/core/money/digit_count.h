#pragma once

#include "core/money/big_int.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The most significant digits a value of the books has: signed 64-bit minor units end at
// 9,223,372,036,854,775,807.
inline constexpr qsizetype kMostDigitsInBooks = 19;

// ASCII decimal digits as an integer, counted before they are converted: leading zeros are passed
// over, and a figure with more significant digits than `mostDigits` (or anything but digits) gives
// none, at the cost of reading it once. What comes back may still lie past the books' range; the
// caller checks that as for any other figure. (Boost's own string reader would take a leading "0"
// for an octal prefix, and typed figures like "007" have one.)
inline std::optional<BigInt> bigIntFromDigits(QStringView digits, qsizetype mostDigits = kMostDigitsInBooks) {
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') ++first;
    if (digits.isEmpty() || digits.size() - first > mostDigits) return std::nullopt;
    BigInt value = 0;
    std::uint64_t chunk = 0;
    int chunkDigits = 0;
    for (qsizetype i = first; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        chunk = chunk * 10 + static_cast<std::uint64_t>(c - u'0');
        // Eighteen digits always fit 64 bits; a longer figure, where `mostDigits` allows one, goes
        // on in the big integer.
        if (++chunkDigits == 18) {
            value = value * 1'000'000'000'000'000'000ULL + chunk;
            chunk = 0;
            chunkDigits = 0;
        }
    }
    std::uint64_t scale = 1;
    for (int i = 0; i < chunkDigits; ++i) scale *= 10;
    return value * scale + chunk;
}

// A typed whole number: an optional sign and ASCII digits, nothing else. A figure with more
// significant digits than any value of the books comes back as the first value past the books'
// range (with its sign), so each field refuses it with its own out-of-range sentence without the
// digits ever being converted.
inline std::optional<BigInt> signedWholeNumber(QStringView text) {
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+')) text = text.mid(1);
    if (text.isEmpty()) return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    std::optional<BigInt> value = bigIntFromDigits(text);
    if (!value) value = BigInt(1'000'000'000'000'000'000ULL) * 10;
    return negative ? BigInt(-*value) : *value;
}

// `Money::tryParseMinorUnits` for a figure on its way into the books: an amount whose minor units
// have more significant digits than any value of the books is no amount, told by counting them
// before anything converts them.
std::optional<BigInt> tryParseMinorUnitsWithinBooks(const QString& text, std::int64_t decimalPlaces);
