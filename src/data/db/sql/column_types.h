/*
 * Defines, for each C++ type a column field can have, how its value is written to SQLite, read
 * back, shown as text, turned into JSON and hashed. Code that handles columns picks the
 * ColumnTraits specialisation by the field's type, so the choice is made when compiling. Enums
 * share one constrained specialisation, and std::optional wraps the traits of its inner type,
 * adding only the NULL case. Small helper templates at the end tell optional types apart and
 * unwrap them.
 */
#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/sql_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// How each kind of column travels between memory and SQLite. The C++ type of a field decides its
// kind: a std::optional of a kind is the NULL-able form of that kind.
enum class ColumnKind { integer, amount, text, boolean, dateTime, real, bytes, enumeration };

// Several kinds share one SQL type: amounts, booleans and date-times are all INTEGER, and enums
// are TEXT.
QString sqlTypeOf(ColumnKind kind);

// A date-time keeps whole seconds once stored; the fraction is dropped toward the past, so half a
// second before the epoch is stored as -1.
std::int64_t dateTimeToUnixSeconds(const QDateTime& value);
// Undoes dateTimeToUnixSeconds except for the dropped fraction and the time zone.
QDateTime dateTimeFromUnixSeconds(std::int64_t seconds);

// Plain text of a value in the row and holder string forms.
QString realText(double value);
QString dateTimeText(const QDateTime& value);

// Left without a body, so a field of a type that has no specialisation fails to compile.
template <class T>
struct ColumnTraits;

template <>
struct ColumnTraits<std::int64_t> {
    static constexpr ColumnKind kind = ColumnKind::integer;
    static SqlValue write(std::int64_t v) { return SqlValue(v); }
    static std::int64_t read(const SqlValue& v);
    static QString text(std::int64_t v) { return QString::number(v); }
    static nlohmann::ordered_json json(std::int64_t v) { return v; }
    static size_t hash(std::int64_t v) { return qHash(v); }
};

// In memory an amount has no size limit, but write throws ValueOutOfRangeException for one outside
// the signed 64-bit range.
template <>
struct ColumnTraits<BigInt> {
    static constexpr ColumnKind kind = ColumnKind::amount;
    static SqlValue write(const BigInt& v);
    static BigInt read(const SqlValue& v);
    static QString text(const BigInt& v) { return bigIntToString(v); }
    static nlohmann::ordered_json json(const BigInt& v);
    // Hashes the decimal digits, so equal amounts give equal hashes.
    static size_t hash(const BigInt& v) { return qHash(QByteArray::fromStdString(v.str())); }
};

template <>
struct ColumnTraits<QString> {
    static constexpr ColumnKind kind = ColumnKind::text;
    static SqlValue write(const QString& v) { return SqlValue(v); }
    static QString read(const SqlValue& v);
    static QString text(const QString& v) { return v; }
    static nlohmann::ordered_json json(const QString& v) { return v.toStdString(); }
    static size_t hash(const QString& v) { return qHash(v); }
};

template <>
struct ColumnTraits<bool> {
    static constexpr ColumnKind kind = ColumnKind::boolean;
    // Stored as exactly 1 or 0, though read accepts other nonzero numbers as true.
    static SqlValue write(bool v) { return SqlValue(static_cast<std::int64_t>(v ? 1 : 0)); }
    static bool read(const SqlValue& v);
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static nlohmann::ordered_json json(bool v) { return v; }
    static size_t hash(bool v) { return qHash(v); }
};

// Only write drops the fraction of a second; text, JSON and hash keep the milliseconds. A value
// ending in .250 therefore hashes differently from the same value after it was stored and read
// back as .000.
template <>
struct ColumnTraits<QDateTime> {
    static constexpr ColumnKind kind = ColumnKind::dateTime;
    static SqlValue write(const QDateTime& v) { return SqlValue(dateTimeToUnixSeconds(v)); }
    static QDateTime read(const SqlValue& v);
    static QString text(const QDateTime& v) { return dateTimeText(v); }
    static nlohmann::ordered_json json(const QDateTime& v);
    // Hashes the instant and not the time zone, so one moment given in UTC and in local time
    // hashes the same.
    static size_t hash(const QDateTime& v) { return qHash(v.toMSecsSinceEpoch()); }
};

template <>
struct ColumnTraits<double> {
    static constexpr ColumnKind kind = ColumnKind::real;
    static SqlValue write(double v) { return SqlValue(v); }
    static double read(const SqlValue& v);
    static QString text(double v) { return realText(v); }
    static nlohmann::ordered_json json(double v) { return v; }
    static size_t hash(double v) { return qHash(v); }
};

template <>
struct ColumnTraits<QByteArray> {
    static constexpr ColumnKind kind = ColumnKind::bytes;
    static SqlValue write(const QByteArray& v) { return SqlValue(v); }
    static QByteArray read(const SqlValue& v);
    static QString text(const QByteArray& v);
    static nlohmann::ordered_json json(const QByteArray& v);
    static size_t hash(const QByteArray& v) { return qHash(v); }
};

// Kept out of the template below, so that the message is built in one place for all enums.
[[noreturn]] void throwUnknownEnumName(const char* typeName, const SqlValue& stored);

// Enums are stored by name: reordering the enumerators leaves stored rows readable, while renaming
// one makes the rows that hold the old name throw on reading.
template <StoredEnum E>
struct ColumnTraits<E> {
    static constexpr ColumnKind kind = ColumnKind::enumeration;
    static SqlValue write(E v) { return SqlValue(enumName(v)); }
    static E read(const SqlValue& v) {
        if (v.isText()) {
            if (auto value = enumFromName<E>(v.text())) return *value;
        }
        // Reached by an unknown name and by anything that is not text, NULL included.
        throwUnknownEnumName(EnumTraits<E>::typeName.data(), v);
    }
    static QString text(E v) { return enumTextForm(v); }
    static nlohmann::ordered_json json(E v) { return enumName(v).toStdString(); }
    // Uses the enumerator's number, not its name, so the hash changes when enumerators are
    // reordered and is no value to store.
    static size_t hash(E v) { return qHash(static_cast<int>(v)); }
};

// The NULL-able form of a kind.
template <class T>
struct ColumnTraits<std::optional<T>> {
    using Inner = ColumnTraits<T>;
    // The kind does not show that NULL is allowed; IsOptional tells that from the field's type.
    static constexpr ColumnKind kind = Inner::kind;
    static SqlValue write(const std::optional<T>& v) { return v ? Inner::write(*v) : SqlValue(); }
    static std::optional<T> read(const SqlValue& v) {
        // Tested first because the inner readers throw on NULL.
        if (v.isNull()) return std::nullopt;
        return Inner::read(v);
    }
    // An empty optional and a text holding the word null look the same in this form; JSON keeps
    // them apart.
    static QString text(const std::optional<T>& v) { return v ? Inner::text(*v) : QStringLiteral("null"); }
    static nlohmann::ordered_json json(const std::optional<T>& v) { return v ? Inner::json(*v) : nlohmann::ordered_json(); }
    // Empty values share one fixed hash, whatever the inner type.
    static size_t hash(const std::optional<T>& v) { return v ? Inner::hash(*v) : 0x9e3779b9u; }
};

// True only for std::optional itself: IsOptional<std::optional<QString>> is true,
// IsOptional<QString> false.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Strips one std::optional, so that a field of E and one of std::optional<E> both give E; a type
// that is not optional is passed through, enum or not.
template <class T>
struct EnumOf {
    using type = T;
};
template <class T>
struct EnumOf<std::optional<T>> {
    using type = T;
};
