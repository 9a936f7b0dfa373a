#pragma once

#include "data/db/sql/sql_value.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with a cache of prepared statements. Not thread-safe: its owner runs every
// call on one worker thread. It records which tables each write touched, per transaction level, so
// the owner can announce them after the outermost commit.
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one statement and returns its rows.
    std::vector<ResultRow> query(const QString& sql, const SqlParams& params = {});
    // Runs one statement and calls `onRow` for each result row without collecting them.
    void queryEach(const QString& sql, const SqlParams& params, const std::function<void(const ResultRow&)>& onRow);
    // Runs one statement and calls `onRow` for each result row, read in place: nothing is copied
    // out of the row unless the caller asks for it. For reads of many rows.
    void queryEachInPlace(const QString& sql, const SqlParams& params, const std::function<void(const RowCursor&)>& onRow);
    // Runs one statement that returns no rows of interest; gives the number of rows it changed.
    int execute(const QString& sql, const SqlParams& params = {});
    std::int64_t lastInsertRowId() const;

    // Transactions nest: the outermost is a real transaction, inner ones are savepoints.
    void begin(bool immediate);
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // Tables written since the last call, at the outermost level; emptied by the call.
    QSet<QString> takeChangedTables();
    // Marks a table as changed where SQLite's own tracking does not see the write.
    void markChanged(const QString& table);

    // A count that moves on with every row this connection writes to the file and with every
    // rollback. Code that keeps what it read in memory notes the count and later asks whether any
    // of its tables was written, or any work undone, since then.
    std::uint64_t writeSerial() const { return writeSerial_; }
    bool writtenOrUndoneSince(std::uint64_t serial, const std::vector<std::string>& tables) const;
    // As `writtenOrUndoneSince`, but rows added to these tables do not count, only rows changed or
    // removed. For code that follows a table's new rows itself.
    bool changedOrUndoneSince(std::uint64_t serial, const std::vector<std::string>& tables) const;
    // SQLite's count of changes committed by other connections to the file.
    std::int64_t dataVersion();

    // What a stretch of work cost the file: the statements run for callers (transaction control
    // not included) and the time the connection held the write lock, from BEGIN IMMEDIATE to the
    // outermost COMMIT or ROLLBACK, plus each write run outside a transaction. Counting is off
    // until asked for, so ordinary work pays one untaken branch per statement.
    struct Cost {
        std::uint64_t statements = 0;
        std::chrono::nanoseconds writeHold{0};
    };
    // Starts counting from zero; counting stays on until `stopCounting`.
    void startCounting();
    void stopCounting();
    // What was counted since `startCounting` (zero when counting never started).
    Cost counted() const { return cost_ ? *cost_ : Cost{}; }

    int userVersion();
    void setUserVersion(int version);
    void setBusyTimeout(int milliseconds);

    // Files attached beside the main file. With the write-ahead log SQLite commits the main file
    // and each attached file apart, the main file first: the main file can commit and an attached
    // one then fail (a full disk). The main file then holds the transaction, so the connection
    // counts the commit (or the write outside a transaction) as done and notes that an attached
    // file missed it; its owner renews such a file after the commit, outside any transaction,
    // through the handler it set.
    //
    // Who renews the attached files when one missed a commit; none by default. Set again for each
    // opening of the connection.
    void setLeftBehindHandler(std::function<void(SqliteConnection&)> handler) { leftBehindHandler_ = std::move(handler); }
    // Records that an attached file no longer follows the connection's changes (a write of its own
    // failed): the handler runs after the next commit, as for a missed commit.
    void markAttachedLeftBehind() { attachedLeftBehind_ = true; }
    // Runs the handler once when an attached file was left behind since the last call. Outside a
    // transaction.
    void renewIfAttachedLeftBehind();
    // Whether SQLite still holds the transaction the connection began: after some failures SQLite
    // ends it on its own. True outside a transaction.
    bool isTransactionIntact() const;

private:
    sqlite3_stmt* prepare(const QString& sql);
    int run(const QString& sql, const SqlParams& params = {});
    bool holdsWriteLock() const;
    void bind(sqlite3_stmt* stmt, const SqlParams& params);
    [[noreturn]] void fail(int code) const;
    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static int authorize(void* self, int action, const char* name, const char* detail, const char* database, const char* trigger);
    static int onWalCommit(void* self, sqlite3* db, const char* schema, int frames);
    bool mainCommittedDespiteFailure();

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::unordered_map<sqlite3_stmt*, std::shared_ptr<const std::vector<QString>>> columnNames_;
    int depth_ = 0;
    // Index 0 collects writes outside any transaction and of the outermost transaction; each
    // savepoint adds a level that merges into its parent on release and vanishes on rollback.
    std::vector<QSet<QString>> changed_{QSet<QString>()};
    std::uint64_t writeSerial_ = 0;
    std::uint64_t undoneAt_ = 0;
    std::unordered_map<std::string, std::uint64_t> writtenAt_;
    std::unordered_map<std::string, std::uint64_t> changedAt_;
    std::unique_ptr<Cost> cost_;
    // The table a DROP being prepared names, for the question that follows it.
    bool droppingTable_ = false;
    std::string dropped_;
    std::chrono::steady_clock::time_point transactionStart_;
    // Set by the log hook when the main file's log takes a commit.
    bool mainCommitted_ = false;
    bool attachedLeftBehind_ = false;
    std::function<void(SqliteConnection&)> leftBehindHandler_;
};
