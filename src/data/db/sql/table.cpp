/*
 * Turns the facts of a column into text for SQL. The ColumnSpec setters store their fact, mostly
 * as ready SQL, and return the spec so that calls chain. ColumnDef::definition later joins those
 * texts, as they stand, behind the quoted name, type and nullability.
 */
#include "data/db/sql/table.h"


ColumnSpec& ColumnSpec::autoIncrementKey() {
    isAutoIncrementKey = true;
    constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    return *this;
}

// The default is no SQL text: the flag makes TableSchema::checkAndComplete supply a value at
// insert.
ColumnSpec& ColumnSpec::syncUuid() {
    hasSyncUuidDefault = true;
    constraint = QStringLiteral("UNIQUE");
    return *this;
}

ColumnSpec& ColumnSpec::defaultSql(QString literal) {
    defaultSqlText = std::move(literal);
    return *this;
}

ColumnSpec& ColumnSpec::defaultValue(bool value) { return defaultSql(value ? QStringLiteral("1") : QStringLiteral("0")); }

ColumnSpec& ColumnSpec::defaultValue(std::int64_t value) { return defaultSql(QString::number(value)); }

ColumnSpec& ColumnSpec::defaultValue(double value) { return defaultSql(realText(value)); }

// Inner quotes are doubled for an SQL literal: it's is stored as 'it''s'.
ColumnSpec& ColumnSpec::defaultText(const QString& value) {
    QString escaped = value;
    escaped.replace(u'\'', QStringLiteral("''"));
    return defaultSql(u'\'' + escaped + u'\'');
}

// SQLite wants an expression default in parentheses; this one gives whole seconds since 1970.
ColumnSpec& ColumnSpec::defaultNow() { return defaultSql(QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))")); }

// The constraint is a single text that a later setter replaces, hence uniqueReferences for both at
// once.
ColumnSpec& ColumnSpec::references(const QString& table) {
    constraint = QStringLiteral("REFERENCES %1 (id)").arg(table);
    return *this;
}

ColumnSpec& ColumnSpec::unique() {
    constraint = QStringLiteral("UNIQUE");
    return *this;
}

ColumnSpec& ColumnSpec::uniqueReferences(const QString& table) {
    constraint = QStringLiteral("UNIQUE REFERENCES %1 (id)").arg(table);
    return *this;
}

ColumnSpec& ColumnSpec::lengthBetween(int minimum, int maximum) {
    minLength = minimum;
    maxLength = maximum;
    return *this;
}

QString ColumnDef::definition() const {
    QString text = quoteIdentifier(sqlName) + u' ' + sqlTypeOf(kind) + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!facts.defaultSqlText.isEmpty()) text += QStringLiteral(" DEFAULT ") + facts.defaultSqlText;
    if (!facts.constraint.isEmpty()) text += u' ' + facts.constraint;
    return text;
}

QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Gathers the failures into one message, such as "Invalid data in T: a: too short; b: too long".
void throwInvalidData(const QString& typeName, const std::vector<ValidationFailure>& failures) {
    QStringList parts;
    for (const auto& failure : failures) parts << failure.field + QStringLiteral(": ") + failure.reason;
    throw InvalidDataException(QStringLiteral("Invalid data in %1: %2").arg(typeName, parts.join(QStringLiteral("; "))));
}
