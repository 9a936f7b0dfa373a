/*
 * Derives from one column list a row type, a holder of entries that may be absent, and a table
 * object that reads and writes them. bindColumn ties a column to its two members through closures,
 * TableSchema keeps those columns and builds SQL, checks values and reads rows with them, and
 * Table joins a schema to a database. An insert runs from holderValues or rowValues through
 * checkAndComplete and insertSql to the database; a select comes back through mapByPosition. Value
 * lists point into the schema's column vector, so that vector must stay put once built.
 */
#pragma once

#include "data/db/sql/column_types.h"
#include "data/db/sql/database.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/value.h"
#include "data/db/sync_uuid_mixin.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// The SQL facts of one column that its C++ type does not tell: default, constraint, key role.
class ColumnSpec {
public:
    ColumnSpec& autoIncrementKey();
    ColumnSpec& syncUuid();
    ColumnSpec& defaultSql(QString literal);
    ColumnSpec& defaultValue(bool value);
    ColumnSpec& defaultValue(std::int64_t value);
    ColumnSpec& defaultValue(int value) { return defaultValue(static_cast<std::int64_t>(value)); }
    ColumnSpec& defaultValue(double value);
    ColumnSpec& defaultText(const QString& value);
    ColumnSpec& defaultNow();
    ColumnSpec& references(const QString& table);
    ColumnSpec& unique();
    ColumnSpec& uniqueReferences(const QString& table);
    ColumnSpec& lengthBetween(int minimum, int maximum);

    // Raw SQL written after DEFAULT. Empty means no default, which is part of what makes a NOT
    // NULL column required on insert.
    QString defaultSqlText;
    // Raw SQL written last in the column definition. It holds one text, so a second setter
    // replaces the first, and bindColumn puts its own check here for a boolean column.
    QString constraint;
    bool isAutoIncrementKey = false;
    // The value comes from the program at insert and not from the create statement, so a row
    // written by other SQL has to bring its own.
    bool hasSyncUuidDefault = false;
    // Both bounds are inclusive and checked by TableSchema::validate alone; the create statement
    // does not carry them.
    std::optional<int> minLength;
    std::optional<int> maxLength;
};

namespace col {
// Starting points for the facts of a column line. The setters return a reference to the temporary
// spec, so a chain has to be copied within the same expression, as the by-value parameter of
// bindColumn does.
inline ColumnSpec plain() { return {}; }
inline ColumnSpec autoId() { return ColumnSpec().autoIncrementKey(); }
inline ColumnSpec syncUuid() { return ColumnSpec().syncUuid(); }
}  // namespace col

// The full description of a column, as the rest of the system sees it.
struct ColumnDef {
    QString sqlName;
    // The name of the C++ member, used in validation failures, text and JSON, while statements use
    // sqlName.
    QString fieldName;
    ColumnKind kind = ColumnKind::text;
    bool nullable = false;
    // Worked out by bindColumn from nullability and defaults, then cleared by the TableSchema
    // constructor for a column that is the row id.
    bool requiredOnInsert = false;
    // Stays empty unless the column's type is a stored enum.
    QString enumTypeName;
    ColumnSpec facts;

    // As it stands in the create statement.
    QString definition() const;
};

// Table-level facts beyond the columns.
struct TableOptions {
    // Empty: the auto-increment `id`.
    QStringList primaryKey;
    // Each list is one key over its columns together: {"a", "b"} becomes UNIQUE ("a", "b"), which
    // lets a value of a repeat as long as b differs.
    std::vector<QStringList> uniqueKeys;
};

// One reason why a value may not be written. Failures are collected, not thrown one by one, so a
// caller learns of them together.
struct ValidationFailure {
    QString field;
    QString reason;
};

// A column bound to its field of the row type and its entry of the holder type.
template <class Row, class Holder>
struct BoundColumn {
    ColumnDef def;
    // The closures hide the column's C++ type, so that columns of different types fit in one
    // vector and a schema can loop over them.
    std::function<void(Row&, const SqlValue&)> readInto;
    std::function<SqlValue(const Row&)> rowValue;
    std::function<bool(const Holder&)> holderPresent;
    // Reads the entry's value without asking whether there is one; TableSchema::holderValues asks
    // holderPresent first.
    std::function<SqlValue(const Holder&)> holderValue;
    std::function<QString(const Row&)> rowText;
    std::function<QString(const Holder&)> holderText;
    std::function<nlohmann::ordered_json(const Row&)> rowJson;
    std::function<size_t(const Row&)> rowHash;
};

[[noreturn]] void throwInvalidData(const QString& typeName, const std::vector<ValidationFailure>& failures);
QString quoteIdentifier(const QString& name);

// Both member pointers share T, so a row field and a holder entry of different types do not
// compile. The closures capture the pointers by value and depend on no particular row or holder.
template <class Row, class Holder, class T>
BoundColumn<Row, Holder> bindColumn(T Row::*field, Value<T> Holder::*entry, const char* fieldName, const char* sqlName,
                                    ColumnSpec facts) {
    using Traits = ColumnTraits<T>;
    BoundColumn<Row, Holder> c;
    c.def.sqlName = QString::fromLatin1(sqlName);
    c.def.fieldName = QString::fromLatin1(fieldName);
    c.def.kind = Traits::kind;
    c.def.nullable = IsOptional<T>::value;
    // This has to be decided at compile time: for other types the branch is dropped, so EnumTraits
    // need not exist for them.
    if constexpr (StoredEnum<typename EnumOf<T>::type>) {
        c.def.enumTypeName = QString::fromLatin1(EnumTraits<typename EnumOf<T>::type>::typeName.data());
    }
    // Replaces whatever constraint the facts brought. A NULL still passes, because SQL refuses a
    // row only when a CHECK comes out false, so a nullable boolean can stay empty.
    if (Traits::kind == ColumnKind::boolean) {
        facts.constraint = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoteIdentifier(c.def.sqlName));
    }
    // Must be worked out before the facts are moved away below. A NOT NULL column with DEFAULT 0
    // is not required, as the database can fill it; the same column without a default is.
    c.def.requiredOnInsert = !c.def.nullable && facts.defaultSqlText.isEmpty() && !facts.hasSyncUuidDefault &&
                             !facts.isAutoIncrementKey;
    c.def.facts = std::move(facts);
    // Does not look at NULL itself; TableSchema::readColumn turns away a NULL for a column that
    // may not hold one before calling this.
    c.readInto = [field](Row& row, const SqlValue& v) { row.*field = Traits::read(v); };
    c.rowValue = [field](const Row& row) { return Traits::write(row.*field); };
    c.holderPresent = [entry](const Holder& h) { return (h.*entry).present(); };
    c.holderValue = [entry](const Holder& h) { return Traits::write((h.*entry).value()); };
    c.rowText = [field](const Row& row) { return Traits::text(row.*field); };
    c.holderText = [entry](const Holder& h) {
        const auto& v = h.*entry;
        return v.present() ? QStringLiteral("Value(") + Traits::text(v.value()) + u')' : QStringLiteral("Value.absent()");
    };
    c.rowJson = [field](const Row& row) { return Traits::json(row.*field); };
    c.rowHash = [field](const Row& row) { return Traits::hash(row.*field); };
    return c;
}

// Everything the declaration of one table yields: its create statement, insert check and reader.
template <class Row, class Holder>
class TableSchema {
public:
    // Takes the columns in the order that later governs the select list, the insert text and
    // reading by position. With the primary key {"code"} on an integer column, code may be left
    // out of an insert; with a key of two columns neither name matches the whole list and both
    // keep their rule.
    TableSchema(QString sqlName, QString rowTypeName, QString holderTypeName, std::vector<BoundColumn<Row, Holder>> columns,
                TableOptions options)
        : sqlName_(std::move(sqlName)),
          rowTypeName_(std::move(rowTypeName)),
          holderTypeName_(std::move(holderTypeName)),
          columns_(std::move(columns)),
          options_(std::move(options)) {
        for (auto& c : columns_) {
            columnNames_ << c.def.sqlName;
            // A table keyed by one INTEGER column other than an auto-increment id: that column is
            // SQLite's row id, which SQLite assigns when an insert leaves it out.
            if (options_.primaryKey == QStringList{c.def.sqlName} && c.def.kind == ColumnKind::integer) {
                c.def.requiredOnInsert = false;
            }
        }
        // Remembered once, since the columns do not change after construction.
        hasSyncUuid_ = std::any_of(columns_.begin(), columns_.end(), [](const auto& c) { return c.def.facts.hasSyncUuidDefault; });
        // The cached INSERT texts are keyed by a 64-bit set of columns (one bit kept for the row id).
        if (columns_.size() > 63) throw std::logic_error("A table declares more columns than the insert cache can key");
    }

    const QString& sqlName() const { return sqlName_; }
    const QString& rowTypeName() const { return rowTypeName_; }
    const QString& holderTypeName() const { return holderTypeName_; }
    // The addresses of these elements identify columns in value lists, so a copy of the vector
    // cannot stand in for it there.
    const std::vector<BoundColumn<Row, Holder>>& columns() const { return columns_; }
    const QStringList& columnNames() const { return columnNames_; }
    bool hasSyncUuid() const { return hasSyncUuid_; }
    const std::vector<QStringList>& uniqueKeys() const { return options_.uniqueKeys; }

    // The declared key wins over an auto-increment column. Table::upsert uses the result as its
    // conflict target when the caller names none.
    QStringList primaryKey() const {
        if (!options_.primaryKey.isEmpty()) return options_.primaryKey;
        for (const auto& c : columns_) {
            if (c.def.facts.isAutoIncrementKey) return {c.def.sqlName};
        }
        // Neither a declared key nor an auto-increment column: an upsert on such a table needs an
        // explicit target.
        return {};
    }

    // Gives copies without the closures, so code that knows neither the row nor the holder type
    // can use them.
    std::vector<ColumnDef> columnDefs() const {
        std::vector<ColumnDef> defs;
        for (const auto& c : columns_) defs.push_back(c.def);
        return defs;
    }

    // The create statement of this layout, under the table's own name or under `name`.
    QString createStatement(const QString& name = {}) const {
        QStringList parts;
        for (const auto& c : columns_) parts << c.def.definition();
        // IF NOT EXISTS leaves a table that already has this name as it is, even when its columns
        // differ from this layout.
        QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(name.isEmpty() ? sqlName_ : name) +
                      QStringLiteral(" (") + parts.join(QStringLiteral(", "));
        // An auto-increment key is not repeated here: it already stands in its column's
        // definition, the one place where SQLite accepts AUTOINCREMENT.
        if (!options_.primaryKey.isEmpty()) sql += QStringLiteral(", PRIMARY KEY (") + quotedList(options_.primaryKey) + u')';
        for (const QStringList& key : options_.uniqueKeys) sql += QStringLiteral(", UNIQUE (") + quotedList(key) + u')';
        return sql + QStringLiteral(");");
    }

    // The insert check on the present entries of a column map (column name to value).
    std::vector<ValidationFailure> validate(const std::function<const SqlValue*(const BoundColumn<Row, Holder>&)>& presentValue,
                                            bool isInserting) const {
        std::vector<ValidationFailure> failures;
        for (const auto& c : columns_) {
            // Enumeration columns are passed over entirely, so a missing or NULL one is left to
            // the NOT NULL constraint of the table.
            if (c.def.kind == ColumnKind::enumeration) continue;
            const SqlValue* value = presentValue(c);
            if (!value) {
                // An absent entry in an update means "leave the column alone", so it counts as a
                // failure just for inserts.
                if (isInserting && c.def.requiredOnInsert) failures.push_back({c.def.fieldName, QStringLiteral("required but absent")});
                continue;
            }
            if (value->isNull()) {
                // A NULL that was given is checked for updates too, unlike an absent entry.
                if (!c.def.nullable) failures.push_back({c.def.fieldName, QStringLiteral("not NULL-able")});
                continue;
            }
            if (value->isText()) {
                // Counted in UTF-16 units as QString does, so a character outside the basic plane,
                // such as most emoji, counts as two. With bounds 1 and 3, "abc" passes, an empty
                // text is too short and "abcd" too long.
                const auto length = value->text().size();
                if (c.def.facts.minLength && length < *c.def.facts.minLength) {
                    failures.push_back({c.def.fieldName, QStringLiteral("too short")});
                } else if (c.def.facts.maxLength && length > *c.def.facts.maxLength) {
                    failures.push_back({c.def.fieldName, QStringLiteral("too long")});
                }
            }
        }
        return failures;
    }

    // Present columns of a holder as values, in column order (an amount beyond 64 bits throws).
    std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>> holderValues(const Holder& holder) const {
        // An absent entry is left out, while a present one goes along even when it is NULL. That
        // is how an update tells "set to NULL" from "do not touch".
        std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>> values;
        for (const auto& c : columns_) {
            if (c.holderPresent(holder)) values.emplace_back(&c, c.holderValue(holder));
        }
        return values;
    }

    // A column left out here takes its SQL default on insert, which is NULL when none was
    // declared.
    std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>> rowValues(const Row& row) const {
        std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>> values;
        for (const auto& c : columns_) {
            SqlValue v = c.rowValue(row);
            // A row offers every column but leaves out NULL-able columns without a value.
            if (v.isNull() && c.def.nullable) continue;
            // A NULL in a column that may not hold one is passed on, so that validate can report
            // it by name.
            values.emplace_back(&c, std::move(v));
        }
        return values;
    }

    // Runs the insert check on prepared values and fills client-side defaults for an insert.
    void checkAndComplete(std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>>& values, const QString& typeName,
                          bool isInserting) const {
        // The check comes first and throws before anything is added, so a refused list is
        // unchanged.
        const auto failures = validate(
            [&values](const BoundColumn<Row, Holder>& c) -> const SqlValue* {
                // Columns are matched by address, so the values must have been made by this same
                // schema.
                for (const auto& [column, value] : values) {
                    if (column == &c) return &value;
                }
                return nullptr;
            },
            isInserting);
        if (!failures.empty()) throwInvalidData(typeName, failures);
        // An update must not go further, or it would give existing rows a new sync UUID.
        if (!isInserting) return;
        // Loops over the columns and not over the values, because adding to the values invalidates
        // iterators into them.
        for (const auto& c : columns_) {
            if (!c.def.facts.hasSyncUuidDefault) continue;
            const bool given = std::any_of(values.begin(), values.end(), [&c](const auto& v) { return v.first == &c; });
            // Kept in column order, so one set of present columns always gives one SQL text.
            if (!given) values.emplace(values.begin() + columnPosition(values, &c), &c, SqlValue(newSyncUuid()));
        }
    }

    // Reads one result row, each column under its name or "prefix.name".
    Row map(const ResultRow& result, const QString& tablePrefix = {}) const {
        // With the prefix "a" the column id is looked up as "a.id", the name that
        // Table::selectColumns gives it.
        Row row{};
        const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + u'.';
        for (const auto& c : columns_) {
            // A column missing from the result is treated as NULL: a nullable field reads as NULL,
            // and for a NOT NULL column readColumn throws.
            const SqlValue* value = result.find(prefix + c.def.sqlName);
            readColumn(c, row, value ? *value : SqlValue());
        }
        return row;
    }

    // Reads a row whose columns stand in column order from `offset` on.
    Row mapByPosition(const ResultRow& result, std::size_t offset = 0) const {
        // Spares a search by name per column, but relies on the select list having the schema's
        // column order, as Table::columnList writes it. In a join where the first table has 3
        // columns, the second is read with an offset of 3.
        Row row{};
        for (std::size_t i = 0; i < columns_.size(); ++i) readColumn(columns_[i], row, result.at(offset + i));
        return row;
    }

    // Gives the form "RowType(id: 1, name: x)", with C++ field names in column order.
    QString rowText(const Row& row) const {
        QStringList parts;
        for (const auto& c : columns_) parts << c.def.fieldName + QStringLiteral(": ") + c.rowText(row);
        return rowTypeName_ + u'(' + parts.join(QStringLiteral(", ")) + u')';
    }

    // Absent entries are shown as well, as Value.absent(), so they can be told from entries that
    // hold NULL.
    QString holderText(const Holder& holder) const {
        QStringList parts;
        for (const auto& c : columns_) parts << c.def.fieldName + QStringLiteral(": ") + c.holderText(holder);
        return holderTypeName_ + u'(' + parts.join(QStringLiteral(", ")) + u')';
    }

    // The ordered kind of object keeps keys as they were added, so the output follows column order
    // and not the alphabet.
    nlohmann::ordered_json rowJson(const Row& row) const {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& c : columns_) json[c.def.fieldName.toStdString()] = c.rowJson(row);
        return json;
    }

    // Multiplying by 31 before adding the next hash makes the order of the columns count, so
    // swapping the values of two fields normally changes the result. Overflow wraps, as size_t is
    // unsigned.
    size_t rowHash(const Row& row) const {
        size_t seed = qHash(rowTypeName_);
        for (const auto& c : columns_) seed = seed * 31 + c.rowHash(row);
        return seed;
    }

    // The INSERT text for these columns, in column order, built once per set of columns.
    QString insertSql(const std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>>& values, bool withRowId) const {
        // Bit 0 stands for the row id and bit i + 1 for column i. Columns 0 and 2 give 2 + 8 = 10,
        // or 11 with a row id. The last possible column, number 62, takes bit 63.
        std::uint64_t key = withRowId ? 1 : 0;
        for (const auto& [column, value] : values) key |= std::uint64_t{2} << (column - columns_.data());
        {
            // The lock is held for the lookup and not while the text is built. Two threads may
            // then build the same text, which is harmless: emplace keeps the first. The text is
            // returned by value, so it does not depend on the map after the lock is gone.
            std::lock_guard lock(insertSqlMutex_);
            if (auto it = insertSql_.find(key); it != insertSql_.end()) return it->second;
        }
        QStringList names;
        QStringList marks;
        if (withRowId) {
            // The row id comes first here, and Table::insertValues puts its value first to match.
            names << QStringLiteral("rowid");
            marks << QStringLiteral("?");
        }
        // The key tells which columns are present but not their order, so values must come in
        // column order or a cached text would pair marks with the wrong columns.
        for (const auto& [column, value] : values) {
            names << quoteIdentifier(column->def.sqlName);
            marks << QStringLiteral("?");
        }
        // With no column at all, SQLite's grammar has no empty column list, and DEFAULT VALUES is
        // the way to ask for a row of defaults.
        const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO ") + quoteIdentifier(sqlName_) + QStringLiteral(" DEFAULT VALUES")
                                            : QStringLiteral("INSERT INTO ") + quoteIdentifier(sqlName_) + QStringLiteral(" (") +
                                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                                  marks.join(QStringLiteral(", ")) + u')';
        std::lock_guard lock(insertSqlMutex_);
        insertSql_.emplace(key, sql);
        return sql;
    }

private:
    // Finds where a column belongs among values that are already in column order. Comparing
    // addresses works because the columns are elements of one vector: with columns 0 and 3
    // present, column 2 goes to position 1, and column 5 to the end.
    std::size_t columnPosition(const std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>>& values,
                               const BoundColumn<Row, Holder>* column) const {
        std::size_t position = 0;
        while (position < values.size() && values[position].first < column) ++position;
        return position;
    }

    static QString quotedList(const QStringList& names) {
        QStringList quoted;
        for (const QString& name : names) quoted << quoteIdentifier(name);
        return quoted.join(QStringLiteral(", "));
    }

    // Both readers go through here, so a NULL where none is allowed stops the read with the
    // column's name, before the field's conversion sees it.
    static void readColumn(const BoundColumn<Row, Holder>& c, Row& row, const SqlValue& value) {
        if (value.isNull() && !c.def.nullable) {
            throw RowReadException(QStringLiteral("The column %1 holds NULL but may not").arg(c.def.sqlName));
        }
        c.readInto(row, value);
    }

    QString sqlName_;
    QString rowTypeName_;
    QString holderTypeName_;
    // Must not change after construction: value lists point into it, and insertSql takes its key
    // bits from the distance to the first element.
    std::vector<BoundColumn<Row, Holder>> columns_;
    QStringList columnNames_;
    TableOptions options_;
    bool hasSyncUuid_ = false;
    // Besides guarding the cache when a shared schema is used from several threads, the mutex
    // makes a schema impossible to copy or move, so the addresses of its columns stay valid as
    // long as it lives.
    mutable std::mutex insertSqlMutex_;
    // Gains one entry for each distinct set of columns inserted, with and without a row id counted
    // apart.
    mutable std::unordered_map<std::uint64_t, QString> insertSql_;
};

// A table bound to one open database: the statements of the system are written against these.
template <class Row, class Holder>
class Table {
public:
    using RowType = Row;
    using HolderType = Holder;

    // Keeps pointers to the database and the schema and owns neither, so both must outlive the
    // table and its aliases. The table macros pass a static schema, which lasts until the program
    // ends.
    Table(Database& db, const TableSchema<Row, Holder>& schema, QString alias = {})
        : db_(&db), schema_(&schema), alias_(std::move(alias)) {}

    const TableSchema<Row, Holder>& schema() const { return *schema_; }
    Database& database() const { return *db_; }
    // Writes go to this name even on an alias; selects and createStatement use aliasedName.
    const QString& actualTableName() const { return schema_->sqlName(); }
    QString aliasedName() const { return alias_.isEmpty() ? schema_->sqlName() : alias_; }
    // The result is a plain Table, not the derived class, and shares this table's database and
    // schema.
    Table createAlias(const QString& alias) const { return Table(*db_, *schema_, alias); }

    // Creates this layout under the alias name, so an alias can stand as a table of its own.
    QString createStatement() const { return schema_->createStatement(aliasedName()); }

    // Reports failures without throwing and without filling in a sync UUID. Unless isInserting is
    // set, absent required columns are not reported.
    std::vector<ValidationFailure> validateIntegrity(const Holder& holder, bool isInserting = false) const {
        auto values = schema_->holderValues(holder);
        return schema_->validate(
            [&values](const BoundColumn<Row, Holder>& c) -> const SqlValue* {
                // Gives a pointer into the local list above, which is good only until validate
                // returns.
                for (const auto& [column, value] : values) {
                    if (column == &c) return &value;
                }
                return nullptr;
            },
            isInserting);
    }

    Row map(const ResultRow& row, const QString& tablePrefix = {}) const { return schema_->map(row, tablePrefix); }

    // The select list of this table's columns for a join: each column as "prefix.column".
    QString selectColumns(const QString& prefix) const {
        // For the prefix "a" and the column id this writes "a"."id" AS "a.id". Passing the same
        // prefix to map finds the column again, even when both sides of a join have an id.
        QStringList parts;
        for (const QString& name : schema_->columnNames()) {
            parts << quoteIdentifier(prefix) + u'.' + quoteIdentifier(name) + QStringLiteral(" AS ") +
                         quoteIdentifier(prefix + u'.' + name);
        }
        return parts.join(QStringLiteral(", "));
    }

    // SELECT of every column; `tail` holds WHERE / ORDER BY / LIMIT with `?` for each value.
    std::vector<Row> select(const QString& tail = {}, const SqlParams& params = {}) const {
        std::vector<Row> rows;
        // Each row is handed over by value, so it can be moved into the list.
        selectEach(tail, params, [&rows](Row row) { rows.push_back(std::move(row)); });
        return rows;
    }

    std::optional<Row> selectOne(const QString& tail = {}, const SqlParams& params = {}) const {
        std::optional<Row> found;
        selectEach(tail, params, [&found](Row row) {
            // The handler cannot stop the read, so rows after the first are still fetched and
            // dropped. A tail with LIMIT 1 spares that work.
            if (!found) found = std::move(row);
        });
        return found;
    }

    // The one row `tail` selects; none fails with MissingRowException.
    Row selectSingle(const QString& tail, const SqlParams& params = {}) const {
        // More than one match is no error: the first row in the order of the result is given. A
        // caller who relies on there being one needs a tail that selects by a unique key.
        std::optional<Row> found = selectOne(tail, params);
        if (!found) throw MissingRowException(QStringLiteral("No row of %1 matches").arg(actualTableName()));
        return std::move(*found);
    }

    void selectEach(const QString& tail, const SqlParams& params, const std::function<void(Row)>& onRow) const {
        // The alias is read as a table name of its own and not as "table AS alias", so a table of
        // that name must exist when the statement runs.
        const QString sql = QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + quoteIdentifier(aliasedName()) +
                            (tail.isEmpty() ? QString() : u' ' + tail);
        // Reading by position is right because columnList follows the schema's order. onRow is
        // captured by reference, so this handler must not be kept beyond the call.
        db_->customSelectEach(sql, params, [this, &onRow](const ResultRow& result) { onRow(schema_->mapByPosition(result)); });
    }

    // Inserts a holder; gives the new row's rowid.
    std::int64_t insert(const Holder& holder) const {
        // The order matters: the check works on the collected values and may add a sync UUID,
        // which has to be there before the insert text is chosen.
        auto values = schema_->holderValues(holder);
        schema_->checkAndComplete(values, schema_->holderTypeName(), true);
        return insertValues(values, {}, {}, givenRowId(holder));
    }

    // Inserts a whole row (a copy from another file keeps its id and sync_uuid).
    std::int64_t insertRow(const Row& row) const {
        auto values = schema_->rowValues(row);
        // Since rowValues leaves out a nullable column without a value, a nullable sync UUID that
        // is empty in the row gets a new one here. Failures name the row type, not the holder.
        schema_->checkAndComplete(values, schema_->rowTypeName(), true);
        return insertValues(values, {});
    }

    // Updates the present entries of `holder` in the rows that `tail` selects; gives the count.
    int update(const Holder& holder, const QString& tail, const SqlParams& params = {}) const {
        auto values = schema_->holderValues(holder);
        schema_->checkAndComplete(values, schema_->holderTypeName(), false);
        // SET needs at least one assignment, so a holder without present entries runs no statement
        // and counts no rows.
        if (values.empty()) return 0;
        QStringList sets;
        SqlParams all;
        for (const auto& [column, value] : values) {
            sets << quoteIdentifier(column->def.sqlName) + QStringLiteral(" = ?");
            all.push_back(value);
        }
        // Marks are numbered from left to right and SET stands before the tail, so the caller's
        // values go last: with two columns set, the first mark of the tail is number 3.
        all.insert(all.end(), params.begin(), params.end());
        return db_->customStatement(QStringLiteral("UPDATE ") + quoteIdentifier(actualTableName()) + QStringLiteral(" SET ") +
                                        sets.join(QStringLiteral(", ")) + (tail.isEmpty() ? QString() : u' ' + tail),
                                    all, {actualTableName()});
    }

    // An empty tail deletes the rows of the whole table.
    int deleteWhere(const QString& tail, const SqlParams& params = {}) const {
        return db_->customStatement(QStringLiteral("DELETE FROM ") + quoteIdentifier(actualTableName()) +
                                        (tail.isEmpty() ? QString() : u' ' + tail),
                                    params, {actualTableName()});
    }

    // Inserts `holder`, or on a conflict over `target` (the primary key when empty) updates the
    // existing row: with the columns of `onConflict` when given, else with every inserted column
    // taken from the incoming row ("excluded").
    std::int64_t upsert(const Holder& holder, const QStringList& target = {}, const std::optional<Holder>& onConflict = {}) const {
        auto values = schema_->holderValues(holder);
        schema_->checkAndComplete(values, schema_->holderTypeName(), true);
        // SQLite accepts a conflict target only when it matches a primary key or a unique
        // constraint or index of the table.
        const QStringList conflictColumns = target.isEmpty() ? schema_->primaryKey() : target;
        QStringList quotedTarget;
        for (const QString& name : conflictColumns) quotedTarget << quoteIdentifier(name);
        QStringList sets;
        SqlParams updateParams;
        if (onConflict) {
            auto updates = schema_->holderValues(*onConflict);
            // Checked as an update: columns may be absent, and no sync UUID is made for the row
            // that already exists.
            schema_->checkAndComplete(updates, schema_->holderTypeName(), false);
            for (const auto& [column, value] : updates) {
                sets << quoteIdentifier(column->def.sqlName) + QStringLiteral(" = ?");
                updateParams.push_back(value);
            }
        } else {
            // "excluded" is SQLite's name for the row that could not be inserted. The alias serves
            // just for its name; no table is created or read.
            const Table excluded = createAlias(QStringLiteral("excluded"));
            for (const auto& [column, value] : values) {
                // The conflict columns are what matched the existing row, so they are not set
                // again.
                if (conflictColumns.contains(column->def.sqlName)) continue;
                sets << quoteIdentifier(column->def.sqlName) + QStringLiteral(" = ") + quoteIdentifier(excluded.aliasedName()) +
                            u'.' + quoteIdentifier(column->def.sqlName);
            }
        }
        // Nothing is left to set when the inserted columns are all conflict columns, or when
        // onConflict has no present entry. DO UPDATE SET would then be invalid SQL, so the
        // existing row is left as it is.
        const QString conflict = QStringLiteral(" ON CONFLICT (") + quotedTarget.join(QStringLiteral(", ")) + u')' +
                                 (sets.isEmpty() ? QStringLiteral(" DO NOTHING") : QStringLiteral(" DO UPDATE SET ") + sets.join(QStringLiteral(", ")));
        // The update's values are passed separately, because their marks stand after those of the
        // VALUES list.
        return insertValues(values, conflict, updateParams, givenRowId(holder));
    }

private:
    // A holder of a table keyed otherwise than by an integer may carry SQLite's row id in an entry
    // `rowid` after its columns; an insert that gives it writes it as the row id.
    static std::optional<std::int64_t> givenRowId(const Holder& holder) {
        // Tested at compile time, so holders without such a member still compile and give no row
        // id. The holder is const, hence the const reference in the test; an entry of another
        // value type does not count.
        if constexpr (requires { { holder.rowid } -> std::same_as<const Value<std::int64_t>&>; }) {
            if (holder.rowid.present()) return holder.rowid.value();
        }
        return std::nullopt;
    }

    // Must keep the schema's column order, since selectEach reads the result by position. The
    // qualifier keeps names unambiguous when the tail brings in another table.
    QString columnList() const {
        QStringList parts;
        const QString qualifier = quoteIdentifier(aliasedName()) + u'.';
        for (const QString& name : schema_->columnNames()) parts << qualifier + quoteIdentifier(name);
        return parts.join(QStringLiteral(", "));
    }

    std::int64_t insertValues(const std::vector<std::pair<const BoundColumn<Row, Holder>*, SqlValue>>& values, const QString& suffix,
                              const SqlParams& extra = {}, std::optional<std::int64_t> rowId = std::nullopt) const {
        SqlParams params;
        params.reserve(values.size() + extra.size() + 1);
        // The values must follow the order of the marks in the statement: row id, columns, then
        // those of the suffix. A row id, two columns and one conflict value make four parameters.
        if (rowId) params.push_back(SqlValue(*rowId));
        for (const auto& [column, value] : values) params.push_back(value);
        params.insert(params.end(), extra.begin(), extra.end());
        // The suffix is added after the lookup, so the cache holds the plain insert text and an
        // upsert shares it.
        return db_->customInsert(schema_->insertSql(values, rowId.has_value()) + suffix, params);
    }

    Database* db_;
    const TableSchema<Row, Holder>* schema_;
    // Empty when the table stands under its own name.
    QString alias_;
};

// ---- Declaring a table once ---------------------------------------------------------------------
//
// A table is declared by one column list macro, COLUMNS(C), with one line per column:
//     C(fieldName, CppType, "sql_name", facts)
// and three macros that derive the row type, the holder and the table object from it. The create
// statement, the insert check and the row reader all come from that one list.

#define KELVARO_ROW_FIELD(field, type, sql, facts) type field{};
// A type with a comma in it, such as a template with two arguments, would be split into two macro
// arguments, so it needs a type alias first.
#define KELVARO_HOLDER_ENTRY(field, type, sql, facts) Value<type> field;
// Expects columns, Row and Holder to exist where it is expanded, as KELVARO_DEFINE_TABLE arranges.
// The field name is made from the member itself, so the two cannot drift apart.
#define KELVARO_BIND_COLUMN(field, type, sql, facts) columns.push_back(bindColumn(&Row::field, &Holder::field, #field, sql, facts));

// The trailing arguments become extra members of the struct. Extra data members take part in the
// comparison but not in the text, JSON or hash, which go through the column list. qHash is
// declared beside the struct so that Qt's hashed containers find it.
#define KELVARO_ROW(RowName, COLUMNS, ...)                                \
    struct RowName {                                                      \
        COLUMNS(KELVARO_ROW_FIELD)                                        \
        bool operator==(const RowName&) const = default;                  \
        QString toString() const;                                         \
        nlohmann::ordered_json toJson() const;                            \
        __VA_ARGS__                                                       \
    };                                                                    \
    size_t qHash(const RowName& row, size_t seed = 0);

// The trailing arguments are the place for an entry outside the column list, such as the rowid
// that Table::givenRowId looks for. Holders get no hash and no JSON form.
#define KELVARO_HOLDER(HolderName, COLUMNS, ...)                          \
    struct HolderName {                                                   \
        COLUMNS(KELVARO_HOLDER_ENTRY)                                     \
        bool operator==(const HolderName&) const = default;               \
        QString toString() const;                                         \
        __VA_ARGS__                                                       \
    };

// declaration() needs its definition from KELVARO_DEFINE_TABLE in a single .cpp file. It builds
// the schema on first use, and C++ makes that step happen once even when threads arrive together;
// tables of the type share the result.
#define KELVARO_TABLE(TableName, RowName, HolderName)                     \
    class TableName : public Table<RowName, HolderName> {                 \
    public:                                                               \
        explicit TableName(Database& db, QString alias = {})              \
            : Table(db, declaration(), std::move(alias)) {}               \
        static const TableSchema<RowName, HolderName>& declaration();     \
    };

// In the table's .cpp file: the schema and the string, JSON and hash forms of its types.
#define KELVARO_DEFINE_TABLE(TableName, RowName, HolderName, sqlName, COLUMNS, ...)                          \
    const TableSchema<RowName, HolderName>& TableName::declaration() {                                      \
        using Row = RowName;                                                                                \
        using Holder = HolderName;                                                                          \
        static const TableSchema<RowName, HolderName> schema = [] {                                         \
            std::vector<BoundColumn<Row, Holder>> columns;                                                  \
            COLUMNS(KELVARO_BIND_COLUMN)                                                                    \
            return TableSchema<Row, Holder>(QStringLiteral(sqlName), QStringLiteral(#RowName),             \
                                            QStringLiteral(#HolderName), std::move(columns),               \
                                            TableOptions{__VA_ARGS__});                                     \
        }();                                                                                                \
        return schema;                                                                                      \
    }                                                                                                       \
    QString RowName::toString() const { return TableName::declaration().rowText(*this); }                  \
    nlohmann::ordered_json RowName::toJson() const { return TableName::declaration().rowJson(*this); }     \
    size_t qHash(const RowName& row, size_t seed) { return seed ^ TableName::declaration().rowHash(row); } \
    QString HolderName::toString() const { return TableName::declaration().holderText(*this); }
