/*
 * Converts column values between their C++ types and what SQLite stores, and gives them text and
 * JSON forms. Reading is lenient: SQLite can hold a value of another storage class than the column
 * declares, so each reader tries the classes it can convert and throws RowReadException for the
 * rest. Writing an amount is strict and throws rather than lose digits. Booleans and date-times
 * are read through the integer reader and share its rules.
 */
#include "data/db/sql/column_types.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <charconv>
#include <cmath>

QString sqlTypeOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::amount:
    case ColumnKind::boolean:
    case ColumnKind::dateTime:
        return QStringLiteral("INTEGER");
    case ColumnKind::text:
    case ColumnKind::enumeration:
        return QStringLiteral("TEXT");
    case ColumnKind::real:
        return QStringLiteral("REAL");
    case ColumnKind::bytes:
        return QStringLiteral("BLOB");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("TEXT");
}

std::int64_t dateTimeToUnixSeconds(const QDateTime& value) {
    const std::int64_t ms = value.toMSecsSinceEpoch();
    // Floor division: toward the past, also before 1970.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The result is in local time, whatever time zone the value had when it was written.
QDateTime dateTimeFromUnixSeconds(std::int64_t seconds) {
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
}

QString realText(double value) {
    // NaN and the infinities are named before the digits are formatted; otherwise they would pass
    // the test below and gain a ".0".
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // A whole number comes out of to_chars without a point, so 5 becomes "5.0" and still reads as
    // a real; 1e+30 is left as it is.
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

// Only UTC values carry a mark, the Z. Others are converted to local time and written without an
// offset.
QString dateTimeText(const QDateTime& value) {
    if (value.timeSpec() == Qt::UTC) return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'Z';
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// Marked noreturn so that the readers can end on this call without returning a value.
[[noreturn]] void throwCannotRead(const char* kind, const SqlValue& stored) {
    throw RowReadException(QStringLiteral("Cannot read the stored value %1 as %2").arg(stored.debugText(), QLatin1String(kind)));
}

}  // namespace

void throwUnknownEnumName(const char* typeName, const SqlValue& stored) {
    throw RowReadException(QStringLiteral("The stored text %1 is not a value of %2")
                               .arg(stored.debugText(), QString::fromLatin1(typeName)));
}

// A real loses its fraction toward zero (2.9 gives 2, -2.9 gives -2), and text must be a whole
// number once trimmed. NULL and blobs throw.
std::int64_t ColumnTraits<std::int64_t>::read(const SqlValue& v) {
    if (v.isInteger()) return v.integer();
    if (v.isReal()) return static_cast<std::int64_t>(std::trunc(v.real()));
    if (v.isText()) {
        bool ok = false;
        const qlonglong parsed = v.text().trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    throwCannotRead("an integer", v);
}

SqlValue ColumnTraits<BigInt>::write(const BigInt& v) {
    const auto fitted = toInt64IfFits(v);
    if (!fitted) {
        throw ValueOutOfRangeException(QStringLiteral("An amount does not fit in a signed 64-bit column"));
    }
    return SqlValue(*fitted);
}

// Text may hold more digits than 64 bits can, so it goes straight to BigInt. "12.5" as text is
// refused, while a real 12.5 is cut to 12.
BigInt ColumnTraits<BigInt>::read(const SqlValue& v) {
    if (v.isInteger()) return BigInt(v.integer());
    if (v.isText()) {
        const QString text = v.text().trimmed();
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
        if (digits.match(text).hasMatch()) return BigInt(text.toStdString());
    }
    if (v.isReal() && std::isfinite(v.real())) return BigInt(std::trunc(v.real()));
    throwCannotRead("an amount", v);
}

// A number while it fits in 64 bits, otherwise a string of digits, so whoever reads the JSON must
// accept both.
nlohmann::ordered_json ColumnTraits<BigInt>::json(const BigInt& v) {
    if (const auto fitted = toInt64IfFits(v)) return *fitted;
    return v.str();
}

// Every storage class but NULL has a text form here, so only NULL reaches the throw.
QString ColumnTraits<QString>::read(const SqlValue& v) {
    if (v.isText()) return v.text();
    if (v.isInteger()) return QString::number(v.integer());
    if (v.isReal()) return realText(v.real());
    if (v.isBlob()) return QString::fromUtf8(v.blob());
    throwCannotRead("a text", v);
}

// Any nonzero integer is true. A real is truncated first, so 0.5 reads as false, and the text
// "true" throws.
bool ColumnTraits<bool>::read(const SqlValue& v) { return ColumnTraits<std::int64_t>::read(v) != 0; }

QDateTime ColumnTraits<QDateTime>::read(const SqlValue& v) {
    return dateTimeFromUnixSeconds(ColumnTraits<std::int64_t>::read(v));
}

// JSON carries milliseconds, although the column stores seconds.
nlohmann::ordered_json ColumnTraits<QDateTime>::json(const QDateTime& v) { return v.toMSecsSinceEpoch(); }

double ColumnTraits<double>::read(const SqlValue& v) {
    if (v.isReal()) return v.real();
    if (v.isInteger()) return static_cast<double>(v.integer());
    if (v.isText()) {
        bool ok = false;
        const double parsed = v.text().trimmed().toDouble(&ok);
        if (ok) return parsed;
    }
    throwCannotRead("a real", v);
}

QByteArray ColumnTraits<QByteArray>::read(const SqlValue& v) {
    if (v.isBlob()) return v.blob();
    if (v.isText()) return v.text().toUtf8();
    throwCannotRead("bytes", v);
}

// Gives the bytes as decimal numbers, so 01 FF becomes "[1, 255]". Without the unsigned cast FF
// would show as -1 where char is signed.
QString ColumnTraits<QByteArray>::text(const QByteArray& v) {
    QStringList parts;
    parts.reserve(v.size());
    for (char byte : v) parts << QString::number(static_cast<unsigned char>(byte));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

nlohmann::ordered_json ColumnTraits<QByteArray>::json(const QByteArray& v) {
    auto array = nlohmann::ordered_json::array();
    for (char byte : v) array.push_back(static_cast<unsigned char>(byte));
    return array;
}
