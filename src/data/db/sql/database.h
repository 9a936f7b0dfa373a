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
#include <type_traits>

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

    Options options_;
    SqliteConnection connection_;
    bool open_ = false;
    std::unique_ptr<DatabaseWorker> worker_;
};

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
