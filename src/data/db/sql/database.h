#pragma once

#include "data/db/sql/database_worker.h"
#include "data/db/sql/sqlite_connection.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// A SQLite file with its own connection on its own worker thread. Every statement of the object
// runs on that worker, one at a time; the calls themselves are synchronous, so the engine stays
// directly testable, and screens hand whole jobs to `submit` to keep the interface responsive.
//
// Opening is lazy: the first statement opens the file, runs the set-up, and creates or upgrades
// the schema (in one transaction with the version write) before the statement itself runs.
//
// After each committed transaction, and after each write outside one, `tablesUpdated` is emitted
// once with the tables that changed; a rollback emits nothing.
class Database : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString filePath;
        QString temporaryFolder;
        bool readOnly = false;
    };

    explicit Database(Options options);
    ~Database() override;

    const QString& filePath() const { return options_.filePath; }
    bool isReadOnly() const { return options_.readOnly; }

    // Ends the connection and its worker after the queued work. The object is not used afterwards.
    void close();

    // Statements written as SQL text. Values go only through `params`.
    std::vector<ResultRow> customSelect(const QString& sql, const SqlParams& params = {});
    void customSelectEach(const QString& sql, const SqlParams& params, const std::function<void(const ResultRow&)>& onRow);
    // As `customSelectEach`, each row read in place (see `RowCursor`).
    void customSelectEachInPlace(const QString& sql, const SqlParams& params, const std::function<void(const RowCursor&)>& onRow);
    // Runs a statement that changes the file; `updates` names tables the notice must include even
    // where SQLite's own tracking cannot see the write. Returns the number of changed rows.
    int customStatement(const QString& sql, const SqlParams& params = {}, const QSet<QString>& updates = {});
    // Runs a statement on the connection and gives the rowid of the row it inserted.
    std::int64_t customInsert(const QString& sql, const SqlParams& params = {});

    // Runs `body` in one transaction on the worker. Nested calls become savepoints. An exception
    // rolls back (to the savepoint) and is rethrown; the outermost commit emits the change notice.
    template <class F>
    auto transaction(F&& body) -> std::invoke_result_t<F&> {
        return onWorker([&]() -> std::invoke_result_t<F&> {
            Scope scope(*this);
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                scope.commit();
            } else {
                auto result = body();
                scope.commit();
                return result;
            }
        });
    }

    // Runs `job` on the worker with the database open and waits for its result.
    template <class F>
    auto onWorker(F&& job) -> std::invoke_result_t<F&> {
        return worker_->call([&]() -> std::invoke_result_t<F&> {
            ensureOpen();
            return job();
        });
    }

    // Runs `job` on the worker and hands its result, or its exception, to the callbacks on the
    // thread of `context`, only while `context` still exists.
    template <class R>
    void submit(QObject* context, std::function<R()> job, std::function<void(R)> onResult,
                std::function<void(std::exception_ptr)> onError = {});

    // Runs every job, at the same time as far as the machine's cores allow, and gives their
    // results in the jobs' order. Called on this database's worker (inside `onWorker`). The first
    // job, and each one that falls to it, runs here on this connection; the others on reading
    // connections of their own to the same file, opened at the first such call and kept until
    // `close`. While the call runs this database's worker is busy with it, so no write of this
    // database lands and every job reads the state of its last commit; each job on a reading
    // connection reads inside one read transaction. Inside a transaction of this connection,
    // whose rows the others cannot see yet, every job runs here, one after the other. A job uses
    // only the database it is given (of the type `D` this one is). When every job has ended, the
    // first failure in the jobs' order is rethrown.
    template <class D, class R>
    std::vector<R> readTogether(const std::vector<std::function<R(D&)>>& jobs);
    // As above, for jobs that keep what they read themselves (each in a place of its own).
    template <class D>
    void readTogether(const std::vector<std::function<void(D&)>>& jobs);

    // How many connections `readTogether` spreads its jobs over (this one included): as many as
    // the machine has cores, up to four, on a file; one where no reading connection can be made.
    std::size_t readingConnections() const;

    bool isInTransaction();

    // The connection, for code that already runs on this database's worker (inside `onWorker`).
    SqliteConnection& connection();

signals:
    void tablesUpdated(const QSet<QString>& tables);

protected:
    // The version this program writes; a stored 0 means a new file.
    virtual int schemaVersion() const = 0;
    // Runs right after SQLite opened the file, before the version is read.
    virtual void setUp(SqliteConnection& connection);
    // Creates every table of a new file.
    virtual void createAll(SqliteConnection& connection) = 0;
    // Brings a file from `from` up to `schemaVersion()`.
    virtual void upgrade(SqliteConnection& connection, int from) = 0;
    // A read-only database object of the same type on the same file, for `readTogether`; none
    // where the type has no use for one.
    virtual std::unique_ptr<Database> makeReader() const { return nullptr; }

private:
    class Scope {
    public:
        explicit Scope(Database& db);
        ~Scope();
        void commit();

    private:
        Database& db_;
        bool done_ = false;
    };

    void ensureOpen();
    void openAndMigrate();
    void flushNotice();
    // Runs `job(i, database)` for each i below `count` as `readTogether` describes, and records each
    // job's failure in `failures[i]`.
    void runTogether(std::size_t count, const std::function<void(std::size_t, Database&)>& job, std::vector<std::exception_ptr>& failures);

    Options options_;
    SqliteConnection connection_;
    bool open_ = false;
    std::unique_ptr<DatabaseWorker> worker_;
    // The reading connections of `readTogether`, each on a worker of its own; made and used on
    // this database's worker, ended after it in `close`.
    std::vector<std::unique_ptr<Database>> readers_;
    // Whether this is itself such a reading connection, which runs jobs given to it together one
    // after the other rather than open readers of its own.
    bool isReader_ = false;
};

template <class D>
void Database::readTogether(const std::vector<std::function<void(D&)>>& jobs) {
    std::vector<std::exception_ptr> failures(jobs.size());
    runTogether(jobs.size(), [&](std::size_t i, Database& on) { jobs[i](static_cast<D&>(on)); }, failures);
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

template <class D, class R>
std::vector<R> Database::readTogether(const std::vector<std::function<R(D&)>>& jobs) {
    std::vector<std::optional<R>> results(jobs.size());
    std::vector<std::function<void(D&)>> keeping;
    keeping.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) keeping.push_back([&, i](D& on) { results[i].emplace(jobs[i](on)); });
    readTogether(keeping);
    std::vector<R> all;
    all.reserve(results.size());
    for (std::optional<R>& result : results) all.push_back(std::move(*result));
    return all;
}

template <class R>
void Database::submit(QObject* context, std::function<R()> job, std::function<void(R)> onResult,
                      std::function<void(std::exception_ptr)> onError) {
    // The relay lives on the caller's thread and is owned here, so the worker never touches an
    // object that the interface may delete meanwhile; the guard is checked on the caller's thread.
    auto* relay = new QObject();
    relay->moveToThread(context->thread());
    QPointer<QObject> guard(context);
    worker_->post([this, relay, guard, job = std::move(job), onResult = std::move(onResult),
                   onError = std::move(onError)]() {
        std::function<void()> deliver;
        try {
            ensureOpen();
            auto result = std::make_shared<R>(job());
            deliver = [guard, result, onResult]() {
                if (guard) onResult(std::move(*result));
            };
        } catch (...) {
            auto error = std::current_exception();
            deliver = [guard, error, onError]() {
                if (guard && onError) onError(error);
            };
        }
        QMetaObject::invokeMethod(relay, [relay, deliver = std::move(deliver)]() {
            deliver();
            relay->deleteLater();
        }, Qt::QueuedConnection);
    });
}
