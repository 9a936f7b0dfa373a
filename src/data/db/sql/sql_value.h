#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// One value as SQLite knows it. Every value that reaches a statement travels as one of these and
// is bound as a parameter, never spliced into the SQL text.
class SqlValue {
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::int64_t v) : value_(v) {}
    SqlValue(int v) : value_(static_cast<std::int64_t>(v)) {}
    SqlValue(double v) : value_(v) {}
    SqlValue(QString v) : value_(std::move(v)) {}
    SqlValue(const char* v) : value_(QString::fromUtf8(v)) {}
    SqlValue(QByteArray v) : value_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool isReal() const { return std::holds_alternative<double>(value_); }
    bool isText() const { return std::holds_alternative<QString>(value_); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(value_); }

    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    double real() const { return std::get<double>(value_); }
    const QString& text() const { return std::get<QString>(value_); }
    const QByteArray& blob() const { return std::get<QByteArray>(value_); }
    const Storage& storage() const { return value_; }

    bool operator==(const SqlValue&) const = default;

    // For messages and tests only.
    QString debugText() const;

private:
    Storage value_;
};

using SqlParams = std::vector<SqlValue>;

struct sqlite3_stmt;

// The current row of a running statement, read in place. Valid only inside the call it is given
// to; text is a view into SQLite's own buffer.
class RowCursor {
public:
    explicit RowCursor(sqlite3_stmt* stmt) : stmt_(stmt) {}
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    // The text as stored (UTF-8); empty for NULL.
    QByteArrayView utf8(int column) const;
    // The whole value, as a general read gives it.
    SqlValue value(int column) const;

private:
    sqlite3_stmt* stmt_;
};

// One row of a result: column names (shared by every row of the result) and their values.
class ResultRow {
public:
    ResultRow(std::shared_ptr<const std::vector<QString>> names, std::vector<SqlValue> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    const std::vector<QString>& names() const { return *names_; }
    const std::vector<SqlValue>& values() const { return values_; }
    std::size_t size() const { return values_.size(); }
    const SqlValue& at(std::size_t index) const { return values_.at(index); }

    // The value under a column name; nullptr when the result has no such column.
    const SqlValue* find(const QString& name) const;
    // The value under a column name; a missing column reads as NULL.
    SqlValue value(const QString& name) const;

private:
    std::shared_ptr<const std::vector<QString>> names_;
    std::vector<SqlValue> values_;
};
