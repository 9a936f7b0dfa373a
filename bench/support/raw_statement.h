#pragma once

#include <QByteArray>

#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <vector>

// One prepared statement on a raw SQLite handle, for writing make-believe books fast and for the
// bare baselines the benchmarks are measured beside.
class RawStatement {
public:
    RawStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~RawStatement() { sqlite3_finalize(stmt_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Binds the values in order, runs the statement and gives the new row's id.
    template <class... T>
    sqlite3_int64 run(sqlite3* db, T... values) {
        int index = 0;
        (bind(++index, values), ...);
        sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        return sqlite3_last_insert_rowid(db);
    }

    sqlite3_stmt* get() const { return stmt_; }

private:
    void bind(int index, sqlite3_int64 value) { sqlite3_bind_int64(stmt_, index, value); }
    void bind(int index, const QByteArray& text) {
        sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::nullptr_t) { sqlite3_bind_null(stmt_, index); }
    template <class T>
    void bind(int index, const std::optional<T>& value) {
        if (value) {
            bind(index, *value);
        } else {
            bind(index, nullptr);
        }
    }

    sqlite3_stmt* stmt_ = nullptr;
};

// A bare read for a baseline: steps every row of each statement, binding `value` to the first
// parameter of those that take one, and sums the second column so the reads cannot be dropped.
inline sqlite3_int64 stepEveryRow(sqlite3* db, const std::vector<const char*>& statements,
                                  std::optional<sqlite3_int64> value = std::nullopt) {
    sqlite3_int64 sum = 0;
    for (const char* sql : statements) {
        RawStatement statement(db, sql);
        if (value && sqlite3_bind_parameter_count(statement.get()) > 0) sqlite3_bind_int64(statement.get(), 1, *value);
        while (sqlite3_step(statement.get()) == SQLITE_ROW) sum += sqlite3_column_int64(statement.get(), 1);
    }
    return sum;
}
