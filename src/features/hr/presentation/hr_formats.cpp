/*
 * Turns amounts in minor units and rates in basis points into text and back. Amounts stay in
 * BigInt throughout, while rates pass through double and are rounded to whole basis points.
 */
#include "features/hr/presentation/hr_formats.h"

#include "core/money/money.h"

#include <QRegularExpression>

#include <cmath>

namespace hr_formats {

QString money(const BigInt& amount, const Currency& currency) {
    return Money(amount, currency.decimalPlaces, currency.symbol).format();
}

std::optional<BigInt> parseAmount(const QString& text, const Currency& currency) {
    if (text.trimmed().isEmpty()) return BigInt(0);
    return Money::tryParseMinorUnits(text, currency.decimalPlaces);
}

QString majorText(const BigInt& amount, const Currency& currency) {
    if (amount == 0) return {};
    // The scale is ten to the power of the currency's decimals. With two decimals, 800050 splits
    // into 8000 and 50 and gives "8000.50", while 800000 gives "8000".
    BigInt scale = 1;
    for (std::int64_t i = 0; i < currency.decimalPlaces; ++i) scale *= 10;
    const QString whole = QString::fromStdString(BigInt(amount / scale).str());
    QString fraction = QString::fromStdString(BigInt(amount % scale).str());
    // The remainder loses its leading zeros, so it is padded back: 5 with two decimals becomes
    // "05" and the text "0.05".
    fraction = QString(std::max<qsizetype>(0, currency.decimalPlaces - fraction.size()), u'0') + fraction;
    const bool hasFraction = currency.decimalPlaces > 0 && fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return hasFraction ? whole + u'.' + fraction : whole;
}

QString rateText(std::optional<std::int64_t> basisPoints) {
    if (!basisPoints || *basisPoints == 0) return {};
    // Whole percentages stay in integers: 1000 gives "10", while 975 goes through the division
    // below and gives "9.75".
    if (*basisPoints % 100 == 0) return QString::number(*basisPoints / 100);
    return QString::number(static_cast<double>(*basisPoints) / 100.0, 'g', 15);
}

std::optional<std::int64_t> basisPoints(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    // Rounding matters because 0.29 * 100 comes out just under 29 in a double; cutting it off
    // would give 28.
    return static_cast<std::int64_t>(std::llround(value * 100.0));
}

QString rateDecimal(double value) {
    QString text = QString::number(value, 'g', 15);
    // An exponent form already reads as a real, so ".0" is added only to plain whole numbers.
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

}  // namespace hr_formats
