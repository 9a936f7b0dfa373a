#include "data/db/sql/database.h"

#include "data/db/sql/sql_errors.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sqlite3.h>

namespace {

// SQLite's settings for the whole process, made once before the first connection of any database:
// its temporary directory, and no count of its memory in use. That count is kept under one lock
// for every allocation SQLite makes, and connections reading at once queue on it; nothing here
// asks SQLite for its memory figures. (Where SQLite already started, it keeps counting.)
void configureSqliteOnce(const QString& folder) {
    static std::once_flag once;
    std::call_once(once, [&folder] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(folder).toUtf8().constData());
    });
}

constexpr int kBusyTimeoutMs = 10000;

// Beyond this many connections reading one file at once, the jobs split among them are too small
// for another to pay for its thread and its page cache.
constexpr std::size_t kMostReadingConnections = 4;

}  // namespace

Database::Database(Options options) : options_(std::move(options)), worker_(std::make_unique<DatabaseWorker>()) {}

Database::~Database() { close(); }

void Database::close() {
    if (!worker_) return;
    // Owners that outlive the connection (a company's scope after a restore replaced its file)
    // read this before they reach for the worker, which is gone from here on.
    setProperty("closed", true);
    worker_->post([this] { connection_.close(); });
    worker_->stop();
    worker_.reset();
    open_ = false;
    // The readers are only used by jobs of the worker, which has ended.
    readers_.clear();
}

std::size_t Database::readingConnections() const {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostReadingConnections);
}

void Database::runTogether(std::size_t count, const std::function<void(std::size_t, Database&)>& job, std::vector<std::exception_ptr>& failures) {
    if (!worker_ || !worker_->isCurrentThread()) {
        throw DatabaseException(QStringLiteral("Reading together is only possible on the database's worker"));
    }
    const auto runHere = [&](std::size_t i) {
        try {
            job(i, *this);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    // Rows this connection has not committed are its own: the others would read without them.
    if (connection_.transactionDepth() > 0 || count < 2 || isReader_) {
        for (std::size_t i = 0; i < count; ++i) runHere(i);
        return;
    }
    while (readers_.size() + 1 < std::min(count, readingConnections())) {
        std::unique_ptr<Database> reader = makeReader();
        if (!reader) break;
        reader->isReader_ = true;
        readers_.push_back(std::move(reader));
    }
    const std::size_t connections = readers_.size() + 1;
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t running = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % connections == 0) continue;
        Database& reader = *readers_[i % connections - 1];
        {
            std::lock_guard lock(mutex);
            ++running;
        }
        reader.worker_->post([&, i] {
            try {
                reader.ensureOpen();
                // One read transaction: every statement of the job sees one state of the file.
                reader.connection_.begin(false);
                try {
                    job(i, reader);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
                reader.connection_.commit();
            } catch (...) {
                if (!failures[i]) failures[i] = std::current_exception();
                try {
                    if (reader.connection_.transactionDepth() > 0) reader.connection_.rollback();
                } catch (...) {
                    // The job's own failure is the one reported; SQLite ends a failed read either way.
                }
            }
            std::lock_guard lock(mutex);
            if (--running == 0) allDone.notify_one();
        });
    }
    for (std::size_t i = 0; i < count; i += connections) runHere(i);
    std::unique_lock lock(mutex);
    allDone.wait(lock, [&] { return running == 0; });
}

SqliteConnection& Database::connection() {
    if (!worker_ || !worker_->isCurrentThread()) {
        throw DatabaseException(QStringLiteral("The connection is only available on the database's worker"));
    }
    ensureOpen();
    return connection_;
}

void Database::setUp(SqliteConnection& connection) {
    // A party's bills or an item's lines lie scattered over the file; with SQLite's small default
    // page cache every check would fetch those pages from the system again.
    connection.execute(QStringLiteral("PRAGMA cache_size = -65536;"));
    if (options_.readOnly) {
        connection.execute(QStringLiteral("PRAGMA query_only = ON;"));
        return;
    }
    // Books must survive a power cut: the write-ahead log with full syncs makes every committed
    // transaction durable and lets readers go on while a writer works. Copies of a file must
    // therefore go through SQLite's backup interface, never a plain file copy.
    connection.query(QStringLiteral("PRAGMA journal_mode = WAL;"));
    connection.execute(QStringLiteral("PRAGMA synchronous = FULL;"));
}

void Database::ensureOpen() {
    if (open_) return;
    if (!worker_) throw DatabaseException(QStringLiteral("The database is closed"));
    openAndMigrate();
    open_ = true;
}

void Database::openAndMigrate() {
    configureSqliteOnce(options_.temporaryFolder);
    QDir().mkpath(QFileInfo(options_.filePath).absolutePath());
    connection_.open(options_.filePath);
    try {
        // A second connection (year closing) may hold the file for a moment: wait, don't fail.
        connection_.setBusyTimeout(kBusyTimeoutMs);
        // The version is read before any setting that writes (the journal mode is recorded in the
        // file, and the company file attaches one beside it): a file of a newer program is refused
        // exactly as it was found.
        const int stored = connection_.userVersion();
        const int target = schemaVersion();
        if (stored > target) throw NewerSchemaException(stored, target);
        setUp(connection_);
        if (stored != target) {
            connection_.begin(true);
            try {
                if (stored == 0) {
                    createAll(connection_);
                } else {
                    upgrade(connection_, stored);
                }
                connection_.setUserVersion(target);
                connection_.commit();
            } catch (...) {
                connection_.rollback();
                throw;
            }
            connection_.takeChangedTables();
        }
    } catch (...) {
        connection_.close();
        throw;
    }
}

std::vector<ResultRow> Database::customSelect(const QString& sql, const SqlParams& params) {
    return onWorker([&] { return connection_.query(sql, params); });
}

void Database::customSelectEach(const QString& sql, const SqlParams& params,
                                const std::function<void(const ResultRow&)>& onRow) {
    onWorker([&] { connection_.queryEach(sql, params, onRow); });
}

void Database::customSelectEachInPlace(const QString& sql, const SqlParams& params,
                                       const std::function<void(const RowCursor&)>& onRow) {
    onWorker([&] { connection_.queryEachInPlace(sql, params, onRow); });
}

int Database::customStatement(const QString& sql, const SqlParams& params, const QSet<QString>& updates) {
    return onWorker([&] {
        int changed = 0;
        try {
            changed = connection_.execute(sql, params);
        } catch (...) {
            // A failed statement undid its own rows: outside a transaction nothing changed.
            if (connection_.transactionDepth() == 0) connection_.takeChangedTables();
            throw;
        }
        for (const QString& table : updates) connection_.markChanged(table);
        flushNotice();
        return changed;
    });
}

std::int64_t Database::customInsert(const QString& sql, const SqlParams& params) {
    return onWorker([&] {
        customStatement(sql, params);
        return connection_.lastInsertRowId();
    });
}

bool Database::isInTransaction() {
    return onWorker([&] { return connection_.transactionDepth() > 0; });
}

void Database::flushNotice() {
    if (connection_.transactionDepth() > 0) return;
    connection_.renewIfAttachedLeftBehind();
    QSet<QString> tables = connection_.takeChangedTables();
    if (!tables.isEmpty()) emit tablesUpdated(tables);
}

Database::Scope::Scope(Database& db) : db_(db) { db_.connection_.begin(!db_.options_.readOnly); }

Database::Scope::~Scope() {
    if (done_) return;
    try {
        db_.connection_.rollback();
    } catch (...) {
        // The original failure matters more than a failed rollback; SQLite has ended the
        // transaction either way when the connection reports an error here.
    }
}

void Database::Scope::commit() {
    db_.connection_.commit();
    done_ = true;
    db_.flushNotice();
}
