/*
 * Reads typed amounts into exact integer minor units and prints them back, working on digit
 * strings and big integers; a double appears only in `toDisplayDouble`. Parsing normalises the
 * numerals, checks the text against the two patterns, then converts one joined run of digits.
 * Printing goes the other way, cutting the digits at the decimal point. In both directions the
 * sign is kept apart from the magnitude and applied separately.
 */
#include "core/money/money.h"

#include "core/money/digit_count.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <stdexcept>
#include <string>

namespace {

// Amounts are parsed wherever a field or cell is read, so the two patterns are compiled once and
// kept. Digits are written [0-9]: a bare \d would also accept the digits of other scripts.
QRegularExpression compiledOnce(const QString& pattern) {
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

// Needs at least one comma and exactly three digits after each: "1,234.5" matches, "1,23" and
// "1234" do not.
const QRegularExpression& groupedNumber() {
    static const QRegularExpression pattern = compiledOnce(QStringLiteral(R"(\A-?[0-9]{1,3}(?:,[0-9]{3})+(?:\.[0-9]*)?\z)"));
    return pattern;
}

// Takes "5", "5." and ".5", but not a lone ".", an empty text, a leading "+" or a comma.
const QRegularExpression& plainNumber() {
    static const QRegularExpression pattern = compiledOnce(QStringLiteral(R"(\A-?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)\z)"));
    return pattern;
}

// The exponent must not be negative, since the cast would turn it into a huge power; the `Money`
// constructor ensures this for its decimal places.
BigInt powerOfTen(std::int64_t exponent) { return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(exponent)); }

// The magnitude's digits with a point before the last `decimalPlaces` of them, at least one whole digit.
struct DecimalParts {
    QString whole;
    QString fraction;
};

DecimalParts splitMagnitude(const BigInt& minorUnits, std::int64_t decimalPlaces) {
    const BigInt magnitude = boost::multiprecision::abs(minorUnits);
    QString digits = QString::fromStdString(magnitude.str());
    const auto places = static_cast<qsizetype>(decimalPlaces);
    // Pads short figures so that one whole digit remains: 5 at two places becomes "005", split
    // into "0" and "05".
    if (digits.size() <= places) digits = QString(places + 1 - digits.size(), u'0') + digits;
    return {digits.left(digits.size() - places), digits.right(places)};
}

QString groupedByThousands(const QString& wholeDigits) {
    QString grouped;
    grouped.reserve(wholeDigits.size() + wholeDigits.size() / 3);
    const qsizetype length = wholeDigits.size();
    for (qsizetype i = 0; i < length; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for "1234567" at
        // indexes 1 and 4. Index 0 is left out, or "123" would start with a comma.
        if (i > 0 && (length - i) % 3 == 0) grouped += u',';
        grouped += wholeDigits[i];
    }
    return grouped;
}

}  // namespace

Money::Money(BigInt minorUnits, std::int64_t decimalPlaces, QString symbol)
    : minorUnits_(std::move(minorUnits)), decimalPlaces_(decimalPlaces), symbol_(std::move(symbol)) {
    // The scaling and the splitting of digits both rely on this check having passed.
    if (decimalPlaces_ < 0) throw std::invalid_argument("Money needs zero or more decimal places");
}

Money Money::fromMajorUnitsText(const QString& text, const QString& symbol, std::int64_t decimalPlaces) {
    // Only unreadable text becomes zero; negative `decimalPlaces` also fails to parse, but then
    // the constructor throws.
    return Money(tryParseMinorUnits(text, decimalPlaces).value_or(BigInt(0)), decimalPlaces, symbol);
}

QString Money::westernNumerals(const QString& text) {
    QString result = text;
    for (QChar& character : result) {
        const char16_t unit = character.unicode();
        // Each script's ten digits are contiguous, so the offset from its zero is the digit's
        // value. Every replacement is one unit for one, so the length stays the same.
        if (unit >= 0x0660 && unit <= 0x0669) {
            character = QChar(u'0' + (unit - 0x0660));
        } else if (unit >= 0x06F0 && unit <= 0x06F9) {
            character = QChar(u'0' + (unit - 0x06F0));
        } else if (unit == 0x066B) {
            character = u'.';
        } else if (unit == 0x066C) {
            character = u',';
        }
    }
    return result;
}

namespace {

// Typed text in minor units; with `mostDigits`, a figure with more significant digits is none.
std::optional<BigInt> parsedMinorUnits(const QString& text, std::int64_t decimalPlaces, std::optional<qsizetype> mostDigits) {
    if (decimalPlaces < 0) return std::nullopt;
    // Conversion must come before the patterns, which know only ASCII digits, "." and ",".
    QString number = Money::westernNumerals(text).trimmed();
    // Commas are removed only when the grouping is well formed; in "1,23" the comma stays and the
    // next check refuses the text.
    if (groupedNumber().match(number).hasMatch()) number.remove(u',');
    if (!plainNumber().match(number).hasMatch()) return std::nullopt;

    // `rest`, `whole` and `fraction` are views into `number`, which must stay unchanged while they
    // are in use.
    QStringView rest(number);
    const bool isNegative = rest.startsWith(u'-');
    if (isNegative) rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);

    const auto places = static_cast<std::size_t>(decimalPlaces);
    const bool dropsDigits = static_cast<std::size_t>(fraction.size()) > places;
    const QStringView fractionTaken = dropsDigits ? fraction.left(static_cast<qsizetype>(places)) : fraction;

    QString digits;
    digits.reserve(whole.size() + static_cast<qsizetype>(places) + 1);
    // With zero places ".5" would otherwise leave no digits at all, which `bigIntFromDigits`
    // refuses; the "0" lets it be read and then rounded up to 1.
    if (whole.isEmpty()) digits += u'0';
    digits.append(whole).append(fractionTaken);
    // Filling the fraction up to `places` makes the joined digits the minor units themselves:
    // "12.3" at two places becomes "1230".
    digits.append(QString(static_cast<qsizetype>(places) - fractionTaken.size(), u'0'));

    // Without a limit the figure's own length serves as one, which it can never exceed. The digits
    // are counted before rounding, so the increment below can still add one more.
    std::optional<BigInt> minorUnits = bigIntFromDigits(digits, mostDigits.value_or(digits.size()));
    if (!minorUnits) return std::nullopt;
    // Only the first dropped digit decides; the magnitude rounds, so halves go away from zero.
    if (dropsDigits && fraction[static_cast<qsizetype>(places)] >= u'5') *minorUnits += 1;
    // Negating after the rounding keeps it symmetric: at two places "1.005" gives 101 and "-1.005"
    // gives -101.
    if (isNegative) *minorUnits = -*minorUnits;
    return minorUnits;
}

}  // namespace

std::optional<BigInt> Money::tryParseMinorUnits(const QString& text, std::int64_t decimalPlaces) {
    return parsedMinorUnits(text, decimalPlaces, std::nullopt);
}

std::optional<BigInt> tryParseMinorUnitsWithinBooks(const QString& text, std::int64_t decimalPlaces) {
    // The limit counts minor-unit digits, so at two places it leaves room for seventeen
    // significant whole digits.
    return parsedMinorUnits(text, decimalPlaces, kMostDigitsInBooks);
}

Money Money::withMinorUnits(BigInt minorUnits) const { return Money(std::move(minorUnits), decimalPlaces_, symbol_); }

// The minor units are subtracted without rescaling, which is why both amounts need the same
// decimal places.
Money Money::operator-(const Money& other) const { return withMinorUnits(minorUnits_ - other.minorUnits_); }

double Money::toDisplayDouble() const {
    // Splitting into whole and fraction first keeps the fraction exact for large whole parts.
    const BigInt scale = powerOfTen(decimalPlaces_);
    const BigInt whole = minorUnits_ / scale;  // truncates toward zero
    // The remainder has the amount's sign, so the two parts add up correctly: -1234 at two places
    // gives -12 and -34, hence -12.34.
    const BigInt remainder = minorUnits_ - whole * scale;
    return whole.convert_to<double>() + remainder.convert_to<double>() / scale.convert_to<double>();
}

// Printed from the exact minor units rather than from the double value, so amounts beyond a
// double's fifteen significant digits still print every digit correctly.
QString Money::formatWithSymbol(const QString& symbol) const {
    const DecimalParts parts = splitMagnitude(minorUnits_, decimalPlaces_);
    QString text;
    // The parts hold only the magnitude, so the sign comes from the amount itself; otherwise -5 at
    // two places would lose it and print as "0.05".
    if (minorUnits_ < 0) text += u'-';
    text += symbol;
    text += groupedByThousands(parts.whole);
    if (decimalPlaces_ > 0) text += u'.' + parts.fraction;
    return text;
}

QString Money::format() const { return formatWithSymbol(symbol_); }

QString Money::formatNumberOnly() const { return formatWithSymbol(QString()).trimmed(); }

QString Money::toPlainText() const {
    const DecimalParts parts = splitMagnitude(minorUnits_, decimalPlaces_);
    QString text;
    if (minorUnits_ < 0) text += u'-';
    text += parts.whole;
    if (decimalPlaces_ > 0) text += u'.' + parts.fraction;
    return text;
}

bool Money::operator==(const Money& other) const {
    // Equal value is not enough: 100 at two places and 1000 at three both print 1.00 but are
    // different amounts.
    return minorUnits_ == other.minorUnits_ && decimalPlaces_ == other.decimalPlaces_ && symbol_ == other.symbol_;
}

size_t qHash(const Money& money, size_t seed) {
    // Hashes the same three fields that `operator==` compares, so equal amounts hash alike; a
    // field the comparison ignores must not be added here.
    return qHashMulti(seed, std::hash<BigInt>{}(money.minorUnits()), money.decimalPlaces(), money.symbol());
}
