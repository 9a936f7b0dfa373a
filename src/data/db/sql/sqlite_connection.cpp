#include "data/db/sql/sqlite_connection.h"

#include "data/db/sql/sql_errors.h"
#include "data/db/sql/system_errors.h"

// The pre-update hook's declarations are compiled only when asked for; Debian's SQLite is built
// with the hook itself.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>

#include <QScopeGuard>

#include <algorithm>

namespace {

// The update hook is not told of a row that an INSERT OR REPLACE (or REPLACE INTO) deletes to make
// room for the new one, nor do delete triggers fire for it unless recursive triggers are on: only
// the insert is seen, and code that follows a table's new rows would keep trusting a row that is
// gone. The pre-update hook is told of that deletion as of any other, so it counts as a change of
// existing rows. An ordinary delete is counted again by the update hook, which is harmless.
void onRowAboutToGo(void* self, sqlite3*, int operation, const char* database, const char* table, sqlite3_int64, sqlite3_int64) {
    if (operation != SQLITE_DELETE || qstrncmp(table, "sqlite_", 7) == 0 || qstrcmp(database, "main") != 0) return;
    static_cast<SqliteConnection*>(self)->markChanged(QString::fromUtf8(table));
}

// A connection asked to read only refuses writes with the same code as a file whose permissions
// refuse them; only the second leaves SQLite's own handle on the file read-only, and a connection
// asked to read only is told as such even when its file is read-only as well.
bool isFileWriteProtected(sqlite3* db, int code) {
    if ((code & 0xff) != SQLITE_READONLY || sqlite3_db_readonly(db, "main") != 1) return false;
    sqlite3_stmt* stmt = nullptr;
    bool queryOnly = false;
    if (sqlite3_prepare_v2(db, "PRAGMA query_only", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        queryOnly = sqlite3_column_int(stmt, 0) != 0;
    }
    sqlite3_finalize(stmt);
    return !queryOnly;
}

// The connection's last failure; SQLite's message and the system's errno are read before anything
// else runs on the connection and replaces them.
SqliteSystemException failureOf(sqlite3* db, int code) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int systemErrno = sqlite3_system_errno(db);
    return SqliteSystemException(code, message, systemErrno, isFileWriteProtected(db, code));
}

class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementReset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_;
};

SqlValue columnValue(sqlite3_stmt* stmt, int index) {
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        return SqlValue(QByteArray(data, sqlite3_column_bytes(stmt, index)));
    }
    default:
        return SqlValue();
    }
}

}  // namespace

bool RowCursor::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t RowCursor::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double RowCursor::real(int column) const { return sqlite3_column_double(stmt_, column); }

QByteArrayView RowCursor::utf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

SqlValue RowCursor::value(int column) const { return columnValue(stmt_, column); }

int SqliteConnection::onWalCommit(void* self, sqlite3* db, const char* schema, int frames) {
    if (qstrcmp(schema, "main") == 0) static_cast<SqliteConnection*>(self)->mainCommitted_ = true;
    // This hook takes the place of SQLite's own, which copies the log back into the file once it
    // holds its default of 1000 pages.
    constexpr int kCheckpointFrames = 1000;
    if (frames >= kCheckpointFrames) sqlite3_wal_checkpoint(db, schema);
    return SQLITE_OK;
}

// After a failed commit: whether the main file committed all the same, in which case an attached
// file missed the commit and is noted as left behind.
bool SqliteConnection::mainCommittedDespiteFailure() {
    mainCommitted_ = false;
    // SQLite ends the transaction after a failed commit; one still open committed nothing.
    if (!db_ || !sqlite3_get_autocommit(db_)) return false;
    // SQLite tells the log hook of each file's commit once the next statement completes: a file
    // whose log took the commit is reported then, a file that failed is not.
    sqlite3_exec(db_, "SELECT 1", nullptr, nullptr, nullptr);
    if (mainCommitted_) attachedLeftBehind_ = true;
    return mainCommitted_;
}

void SqliteConnection::renewIfAttachedLeftBehind() {
    if (!attachedLeftBehind_) return;
    attachedLeftBehind_ = false;
    if (leftBehindHandler_) leftBehindHandler_(*this);
}

bool SqliteConnection::isTransactionIntact() const { return depth_ == 0 || (db_ && !sqlite3_get_autocommit(db_)); }

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::open(const QString& path) {
    close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(code));
        const int systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteSystemException(code, QStringLiteral("Cannot open %1: %2").arg(path, message), systemErrno);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_update_hook(db_, &SqliteConnection::onUpdate, this);
    sqlite3_preupdate_hook(db_, &onRowAboutToGo, this);
    // A DELETE without WHERE would otherwise empty the table at once and bypass the update hook,
    // hiding the write from everything that follows the file's changes.
    sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
    sqlite3_wal_hook(db_, &SqliteConnection::onWalCommit, this);
    mainCommitted_ = false;
    attachedLeftBehind_ = false;
    leftBehindHandler_ = nullptr;
}

void SqliteConnection::close() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    columnNames_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    mainCommitted_ = false;
    attachedLeftBehind_ = false;
    leftBehindHandler_ = nullptr;
    depth_ = 0;
    changed_.assign(1, QSet<QString>());
    // What anyone remembered of the file may no longer hold once the connection is gone.
    undoneAt_ = ++writeSerial_;
}

void SqliteConnection::fail(int code) const { throw failureOf(db_, code); }

sqlite3_stmt* SqliteConnection::prepare(const QString& sql) {
    if (!db_) throw DatabaseException(QStringLiteral("The database is closed"));
    std::string key = sql.toStdString();
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    const int code = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (code != SQLITE_OK) fail(code);
    if (!stmt) throw DatabaseException(QStringLiteral("Empty SQL statement"));
    auto names = std::make_shared<std::vector<QString>>();
    const int count = sqlite3_column_count(stmt);
    names->reserve(count);
    for (int i = 0; i < count; ++i) names->push_back(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    columnNames_.emplace(stmt, std::move(names));
    statements_.emplace(std::move(key), stmt);
    return stmt;
}

void SqliteConnection::bind(sqlite3_stmt* stmt, const SqlParams& params) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(params.size())) {
        throw DatabaseException(QStringLiteral("The statement takes %1 values but %2 were given")
                                    .arg(expected)
                                    .arg(params.size()));
    }
    for (int i = 0; i < expected; ++i) {
        const SqlValue& value = params[static_cast<std::size_t>(i)];
        int code = SQLITE_OK;
        if (value.isNull()) {
            code = sqlite3_bind_null(stmt, i + 1);
        } else if (value.isInteger()) {
            code = sqlite3_bind_int64(stmt, i + 1, value.integer());
        } else if (value.isReal()) {
            code = sqlite3_bind_double(stmt, i + 1, value.real());
        } else if (value.isText()) {
            const QByteArray utf8 = value.text().toUtf8();
            code = sqlite3_bind_text(stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray& bytes = value.blob();
            code = sqlite3_bind_blob(stmt, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        if (code != SQLITE_OK) fail(code);
    }
}

void SqliteConnection::queryEach(const QString& sql, const SqlParams& params,
                                 const std::function<void(const ResultRow&)>& onRow) {
    // Prepared here only to learn the result's column names; the read below finds it cached. The
    // names are held by value: a row's handler may prepare other statements meanwhile.
    const std::shared_ptr<const std::vector<QString>> names = columnNames_.at(prepare(sql));
    const int count = static_cast<int>(names->size());
    queryEachInPlace(sql, params, [&](const RowCursor& row) {
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) values.push_back(row.value(i));
        onRow(ResultRow(names, std::move(values)));
    });
}

void SqliteConnection::queryEachInPlace(const QString& sql, const SqlParams& params,
                                        const std::function<void(const RowCursor&)>& onRow) {
    sqlite3_stmt* stmt = prepare(sql);
    if (cost_) ++cost_->statements;
    StatementReset reset(stmt);
    bind(stmt, params);
    const RowCursor cursor(stmt);
    for (;;) {
        const int code = sqlite3_step(stmt);
        if (code == SQLITE_DONE) break;
        if (code != SQLITE_ROW) fail(code);
        onRow(cursor);
    }
}

std::vector<ResultRow> SqliteConnection::query(const QString& sql, const SqlParams& params) {
    std::vector<ResultRow> rows;
    queryEach(sql, params, [&rows](const ResultRow& row) { rows.push_back(row); });
    return rows;
}

int SqliteConnection::execute(const QString& sql, const SqlParams& params) {
    if (!cost_) return run(sql, params);
    ++cost_->statements;
    // Inside a transaction the lock is timed as a whole; outside one, a write holds it for itself.
    if (depth_ > 0 || sqlite3_stmt_readonly(prepare(sql))) return run(sql, params);
    const auto start = std::chrono::steady_clock::now();
    const auto timed = qScopeGuard([&] { if (cost_) cost_->writeHold += std::chrono::steady_clock::now() - start; });
    return run(sql, params);
}

int SqliteConnection::run(const QString& sql, const SqlParams& params) {
    sqlite3_stmt* stmt = prepare(sql);
    StatementReset reset(stmt);
    bind(stmt, params);
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) code = sqlite3_step(stmt);
    if (code == SQLITE_DONE) return sqlite3_changes(db_);
    const SqliteSystemException failure = failureOf(db_, code);
    // A write outside a transaction commits on its own, the main file first.
    if (depth_ == 0 && !sqlite3_stmt_readonly(stmt) && mainCommittedDespiteFailure()) return sqlite3_changes(db_);
    throw failure;
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

void SqliteConnection::begin(bool immediate) {
    if (depth_ == 0) {
        run(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        if (cost_) transactionStart_ = std::chrono::steady_clock::now();
    } else {
        run(QStringLiteral("SAVEPOINT s%1").arg(depth_));
        changed_.emplace_back();
    }
    ++depth_;
}

void SqliteConnection::commit() {
    if (depth_ == 1) {
        const bool wrote = cost_ && holdsWriteLock();
        try {
            run(QStringLiteral("COMMIT"));
        } catch (const SqliteException&) {
            if (!mainCommittedDespiteFailure()) throw;
        }
        if (wrote) cost_->writeHold += std::chrono::steady_clock::now() - transactionStart_;
    } else {
        run(QStringLiteral("RELEASE SAVEPOINT s%1").arg(depth_ - 1));
        QSet<QString> inner = std::move(changed_.back());
        changed_.pop_back();
        changed_.back().unite(inner);
    }
    --depth_;
}

void SqliteConnection::rollback() {
    undoneAt_ = ++writeSerial_;
    if (depth_ == 1) {
        // SQLite may already have rolled back on its own (after some errors); that is not a failure.
        const bool wrote = cost_ && holdsWriteLock();
        if (!sqlite3_get_autocommit(db_)) run(QStringLiteral("ROLLBACK"));
        if (wrote) cost_->writeHold += std::chrono::steady_clock::now() - transactionStart_;
        changed_.assign(1, QSet<QString>());
    } else {
        const QString name = QStringLiteral("s%1").arg(depth_ - 1);
        run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        run(QStringLiteral("RELEASE SAVEPOINT ") + name);
        changed_.pop_back();
    }
    --depth_;
}

QSet<QString> SqliteConnection::takeChangedTables() {
    QSet<QString> tables = std::move(changed_.front());
    changed_.front().clear();
    return tables;
}

void SqliteConnection::markChanged(const QString& table) {
    changed_.back().insert(table);
    // What kind of write it was is unknown here, so it counts as a change of existing rows too.
    writtenAt_[table.toStdString()] = changedAt_[table.toStdString()] = ++writeSerial_;
}

namespace {

bool anyAfter(const std::unordered_map<std::string, std::uint64_t>& at, std::uint64_t serial, const std::vector<std::string>& tables) {
    return std::any_of(tables.begin(), tables.end(), [&](const std::string& table) {
        const auto found = at.find(table);
        return found != at.end() && found->second > serial;
    });
}

}  // namespace

bool SqliteConnection::writtenOrUndoneSince(std::uint64_t serial, const std::vector<std::string>& tables) const {
    return undoneAt_ > serial || anyAfter(writtenAt_, serial, tables);
}

bool SqliteConnection::changedOrUndoneSince(std::uint64_t serial, const std::vector<std::string>& tables) const {
    return undoneAt_ > serial || anyAfter(changedAt_, serial, tables);
}

void SqliteConnection::startCounting() {
    cost_ = std::make_unique<Cost>();
    // A transaction already open is timed from here on.
    transactionStart_ = std::chrono::steady_clock::now();
}

void SqliteConnection::stopCounting() { cost_.reset(); }

bool SqliteConnection::holdsWriteLock() const { return sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE; }

std::int64_t SqliteConnection::dataVersion() {
    const auto rows = query(QStringLiteral("PRAGMA data_version;"));
    return rows.empty() ? 0 : rows.front().at(0).integer();
}

int SqliteConnection::authorize(void* self, int action, const char* name, const char*, const char* database, const char*) {
    auto* connection = static_cast<SqliteConnection*>(self);
    // Ignoring a DELETE's authorisation makes SQLite remove the rows one by one, each seen by the
    // update hook. A DROP asks about deleting the dropped table's rows right after the DROP
    // itself, and there ignoring would skip the DROP: that one question is allowed. SQLite's own
    // tables and the lookup aids outside the main file, which nothing follows, are left alone.
    const bool dropped = connection->droppingTable_ && name && connection->dropped_ == name;
    connection->droppingTable_ = false;
    switch (action) {
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        connection->droppingTable_ = name != nullptr;
        connection->dropped_ = name ? name : "";
        return SQLITE_OK;
    case SQLITE_DELETE:
        return name && !dropped && qstrncmp(name, "sqlite_", 7) != 0 && qstrcmp(database, "main") == 0 ? SQLITE_IGNORE : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

void SqliteConnection::onUpdate(void* self, int operation, const char* database, const char* table, long long) {
    if (qstrncmp(table, "sqlite_", 7) == 0) return;
    // Tables of the temporary schema or of an attached lookup file are lookup aids, not part of the books.
    if (qstrcmp(database, "main") != 0) return;
    auto* connection = static_cast<SqliteConnection*>(self);
    connection->changed_.back().insert(QString::fromUtf8(table));
    connection->writtenAt_[table] = ++connection->writeSerial_;
    if (operation != SQLITE_INSERT) connection->changedAt_[table] = connection->writeSerial_;
}

int SqliteConnection::userVersion() {
    const auto rows = query(QStringLiteral("PRAGMA user_version;"));
    return rows.empty() ? 0 : static_cast<int>(rows.front().at(0).integer());
}

void SqliteConnection::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is an integer of our own, never outside input.
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

void SqliteConnection::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }
