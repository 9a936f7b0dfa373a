/*
 * Exercises the database's worker thread and what is built on it: transactions, change notices,
 * watched queries, statement costs, write serials, read stamps and parallel reads. Ordinary calls
 * run on the worker and return once it is done, so their effect can be checked at once. Submitted
 * results, watched query results and the revision count arrive through the event loop, so those
 * tests must process events while they wait. The connection's own counters and serials are reached
 * inside onWorker().
 */
#include "data/db/books_revision.h"
#include "data/db/sql/read_stamp.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/table_watch.h"
#include "support/test_company.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Lets queued deliveries reach this thread until `done` holds or a generous limit passes.
template <class Predicate>
bool processEventsUntil(Predicate done) {
    // Ten seconds. The limit only matters when a test is about to fail, since the loop ends as
    // soon as the condition holds.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Asked once more, so that a condition met in the last round before the deadline still counts.
    return done();
}

// Records every change notice of one company database. notices_ is filled on the worker and read
// on the test thread right after a call returns, which relies on the call waiting until the worker
// has committed and emitted. With a queued connection the tests would have to process events
// first.
class ChangeNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Direct: the notice is recorded on the worker at the moment it is emitted.
        QObject::connect(&db(), &Database::tablesUpdated, &db(), [this](const QSet<QString>& tables) { notices_.push_back(tables); },
                         Qt::DirectConnection);
        // This currency gets id 1, which the exchange rate in the savepoint test refers to. Its
        // own notice is cleared so that each test starts from zero.
        db().currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
        notices_.clear();
    }

    AppDatabase& db() { return company_.db(); }

    void insertCostCentre(const QString& name) { db().costCentres().insert(CostCentresCompanion::insert(name)); }

    TestCompany company_;
    std::vector<QSet<QString>> notices_;
};

// Three inserts into two tables must come out as one set of two names, because a notice is
// gathered over the whole transaction.
TEST_F(ChangeNoticeTest, OneNoticePerCommittedTransactionWithEveryChangedTable) {
    db().transaction([&] {
        insertCostCentre("A");
        insertCostCentre("B");
        db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
        // This runs on the worker, the thread that emits, so a notice sent too early would already
        // be in the list.
        EXPECT_TRUE(notices_.empty()) << "no notice before the commit";
    });
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], (QSet<QString>{"cost_centres", "ledger_groups"}));

    // Outside a transaction a statement commits by itself and gives its own notice. The set holds
    // only cost_centres, so nothing is carried over from the transaction before.
    insertCostCentre("C");
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[1], QSet<QString>{"cost_centres"});
}

// An exception leaving the body rolls the transaction back and then reaches the caller on the test
// thread with its type intact.
TEST_F(ChangeNoticeTest, RollbackEmitsNothingAndKeepsNothing) {
    EXPECT_THROW(db().transaction([&] {
        insertCostCentre("A");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(db().costCentres().select().empty());
    EXPECT_FALSE(db().isInTransaction());

    // SetUp already stored SAR and iso_code is UNIQUE, so this insert fails inside SQLite.
    EXPECT_THROW(db().customStatement("INSERT INTO currencies (iso_code, symbol) VALUES ('SAR', 'x')"), SqliteException);
    EXPECT_TRUE(notices_.empty()) << "a failed statement outside a transaction changed nothing";
}

TEST_F(ChangeNoticeTest, NestedTransactionsAreSavepoints) {
    db().transaction([&] {
        insertCostCentre("kept");
        // The exception is caught inside the outer body, so only the inner savepoint is undone. If
        // it left the outer body as well, the row named kept would be lost too.
        try {
            db().transaction([&] {
                db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Gone", LedgerNature::asset));
                throw std::runtime_error("inner fails");
            });
        } catch (const std::runtime_error&) {
        }
        // A savepoint that succeeds hands its changed tables to the outer transaction. The single
        // notice therefore names exchange_rates, but not ledger_groups, whose only insert was
        // undone.
        db().transaction([&] { db().exchangeRates().insert(ExchangeRatesCompanion::insert(1, QDateTime::currentDateTime(), 1.0)); });
    });
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], (QSet<QString>{"cost_centres", "exchange_rates"}));
    EXPECT_EQ(db().costCentres().select().size(), 1u);
    EXPECT_TRUE(db().ledgerGroups().select().empty());
    EXPECT_EQ(db().exchangeRates().select().size(), 1u);
}

TEST_F(ChangeNoticeTest, TransactionResultsAndStatementsRunOnTheWorker) {
    const auto caller = QThread::currentThread();
    // The body's return value travels back to the caller. The select inside it already runs on the
    // worker and sees the row the transaction has not committed yet, hence a count of 1.
    const auto [worker, count] = db().transaction([&] {
        insertCostCentre("A");
        return std::pair(QThread::currentThread(), db().costCentres().select().size());
    });
    EXPECT_NE(worker, caller);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(db().onWorker([] { return QThread::currentThread(); }), worker);
}

// The insert of A counts one, the transaction with B and C counts one however many rows it holds,
// and the rolled-back D counts nothing, which makes 2.
TEST_F(ChangeNoticeTest, BooksRevisionCountsCommittedChanges) {
    BooksRevision revision(db());
    insertCostCentre("A");
    db().transaction([&] {
        insertCostCentre("B");
        insertCostCentre("C");
    });
    EXPECT_THROW(db().transaction([&] {
        insertCostCentre("D");
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    EXPECT_TRUE(processEventsUntil([&] { return revision.value() == 2; }));
    // One more round after the value reached 2, so that a surplus notice still waiting in the
    // queue would push it to 3 and fail the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(revision.value(), 2);
}

// Follows three submitted jobs: one that succeeds, one that throws, and one whose receiver is
// destroyed before the result is ready. The job runs on the worker, the callbacks on the thread
// that submitted it.
TEST(SubmitTest, ResultsReachTheCallersThreadWhileTheReceiverLives) {
    TestCompany company;
    QObject receiver;
    QThread* ranOn = nullptr;
    QThread* deliveredOn = nullptr;
    int result = 0;
    company.db().submit<int>(
        &receiver,
        [&] {
            ranOn = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            deliveredOn = QThread::currentThread();
            result = value;
        });
    // The callback can only run while this thread processes events. Polling for a value other than
    // 0 works because the job returns 42.
    ASSERT_TRUE(processEventsUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    std::exception_ptr failure;
    // The table does not exist, so the select throws on the worker. The exception crosses to this
    // thread as an exception_ptr and goes to the failure callback instead of the result callback.
    company.db().submit<int>(&receiver, [&]() -> int { return static_cast<int>(company.db().customSelect("SELECT * FROM nowhere").size()); },
                             [](int) {}, [&](std::exception_ptr error) { failure = error; });
    ASSERT_TRUE(processEventsUntil([&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), SqliteException);

    bool delivered = false;
    bool jobRan = false;
    auto gone = std::make_unique<QObject>();
    company.db().submit<int>(gone.get(), [&] {
        // Keeps the job busy long enough for the receiver to be destroyed below while it is still
        // running.
        QThread::msleep(50);
        jobRan = true;
        return 1;
    }, [&](int) { delivered = true; });
    gone.reset();
    // The job is still carried out without its receiver; only the delivery is dropped. The flag is
    // set before the job returns, so seeing it does not yet mean that the delivery was posted.
    ASSERT_TRUE(processEventsUntil([&] { return jobRan; }));
    company.db().onWorker([] {});  // the worker finished posting its delivery
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(TableWatchTest, AWatchedQueryRerunsWhenItsTablesChange) {
    TestCompany company;
    AppDatabase& db = company.db();
    QObject screen;
    std::vector<std::size_t> seen;
    // The query runs once without any change, which gives the 0 of the empty table, and again
    // after a commit that touches one of the named tables. The callback appends to seen on this
    // thread, during event processing.
    watchQuery<std::size_t>(db, {"cost_centres"}, &screen, [&db] { return db.costCentres().select().size(); },
                            [&seen](std::size_t count) { seen.push_back(count); });
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, (std::vector<std::size_t>{0}));

    db.currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));  // another table: no re-run
    db.costCentres().insert(CostCentresCompanion::insert("A"));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
}

}  // namespace

TEST(SqlCostTest, CountsCallersStatementsAndTheTimeTheWriteLockIsHeld) {
    TestCompany company;
    AppDatabase& db = company.db();
    db.customStatement(QStringLiteral("CREATE TABLE scratch (x INTEGER)"));
    // The counters belong to the connection, so they are read and reset on the worker. Reading
    // them runs no statement and does not disturb the figures.
    const auto counted = [&] { return db.onWorker([&] { return db.connection().counted(); }); };
    const auto restart = [&] { db.onWorker([&] { db.connection().startCounting(); }); };
    const auto insert = [&](int x) { db.customStatement(QStringLiteral("INSERT INTO scratch (x) VALUES (?)"), {x}); };

    EXPECT_EQ(counted().statements, 0u) << "nothing is counted until asked";

    // Inserts in one transaction with a savepoint inside: one statement each, BEGIN, SAVEPOINT,
    // RELEASE and COMMIT not counted, and the lock held for the whole transaction.
    restart();
    db.transaction([&] {
        for (int x = 0; x < 20; ++x) insert(x);
        db.transaction([&] { for (int x = 0; x < 5; ++x) insert(x); });
    });
    SqliteConnection::Cost cost = counted();
    // 20 inserts in the outer transaction and 5 inside the savepoint.
    EXPECT_EQ(cost.statements, 25u);
    EXPECT_GT(cost.writeHold.count(), 0);

    // A rolled-back transaction held the lock as long as a committed one.
    restart();
    EXPECT_THROW(db.transaction([&] {
        insert(1);
        throw std::runtime_error("undo");
    }), std::runtime_error);
    cost = counted();
    // Only the insert is counted; the BEGIN and the rollback around it are not.
    EXPECT_EQ(cost.statements, 1u);
    EXPECT_GT(cost.writeHold.count(), 0);

    // Reads, alone or in a deferred transaction, take no write lock.
    restart();
    // The table holds 20 + 5 rows, as the insert of the transaction undone above left nothing
    // behind.
    EXPECT_EQ(db.customSelect(QStringLiteral("SELECT COUNT(*) FROM scratch")).front().at(0).integer(), 25);
    db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        // False asks for a deferred transaction, which takes no lock until a statement needs one.
        // As it only reads, the write hold must stay at exactly zero.
        connection.begin(false);
        connection.query(QStringLiteral("SELECT x FROM scratch"));
        connection.commit();
    });
    cost = counted();
    // This select and the COUNT before it; the begin and the commit add nothing.
    EXPECT_EQ(cost.statements, 2u);
    EXPECT_EQ(cost.writeHold.count(), 0);

    // A write outside a transaction holds the lock for itself.
    insert(7);
    // Counting was not restarted, so the insert comes on top of the two reads.
    cost = counted();
    EXPECT_EQ(cost.statements, 3u);
    EXPECT_GT(cost.writeHold.count(), 0);

    // Stopping also clears the figures: counted() gives 0 afterwards, neither the 3 from before
    // nor a 4 for the insert that follows.
    db.onWorker([&] { db.connection().stopCounting(); });
    insert(8);
    EXPECT_EQ(counted().statements, 0u);
}

namespace {

// Reads the same two rows once as stored result rows and once through a cursor during the query,
// and expects equal values for all four column types and for NULL.
TEST(InPlaceReadTest, GivesEachColumnAsAGeneralReadDoes) {
    TestCompany company;
    AppDatabase& db = company.db();
    db.customStatement(QStringLiteral("CREATE TABLE scratch (i INTEGER, r REAL, t TEXT, b BLOB)"));
    // Each value would show a loss: the integer needs more than 32 bits, the text is not ASCII,
    // and the blob starts with a zero byte, where a read that stops at a terminator would find it
    // empty.
    db.customStatement(QStringLiteral("INSERT INTO scratch VALUES (?, ?, ?, ?)"),
                       {std::int64_t(-9'000'000'000'000), 2.5, QStringLiteral("ضريبة"), QByteArray("\0x", 2)});
    db.customStatement(QStringLiteral("INSERT INTO scratch VALUES (NULL, NULL, NULL, NULL)"));
    const std::vector<ResultRow> general = db.customSelect(QStringLiteral("SELECT i, r, t, b FROM scratch ORDER BY rowid"));
    std::vector<std::vector<SqlValue>> inPlace;
    std::vector<QString> texts;
    db.customSelectEachInPlace(QStringLiteral("SELECT i, r, t, b FROM scratch ORDER BY rowid"), {}, [&](const RowCursor& row) {
        inPlace.push_back({row.value(0), row.value(1), row.value(2), row.value(3)});
        // Converted within the callback, while the cursor stands on this row. For the row of NULLs
        // the result is an empty string.
        texts.push_back(QString::fromUtf8(row.utf8(2)));
        EXPECT_EQ(row.isNull(0), inPlace.back()[0].isNull());
        if (!row.isNull(0)) {
            EXPECT_EQ(row.integer(0), inPlace.back()[0].integer());
            EXPECT_EQ(row.real(1), 2.5);
        }
    });
    // Must stop the test on a mismatch, because the loop below uses its index for both lists.
    ASSERT_EQ(inPlace.size(), 2u);
    for (std::size_t i = 0; i < general.size(); ++i) EXPECT_EQ(inPlace[i], general[i].values()) << "row " << i;
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("ضريبة"), QString()}));
}

// Notes a write serial, runs one kind of write and asks what happened since. The first answer
// tells whether a table was written at all, the second whether rows that existed before may have
// been changed or removed.
TEST(WriteSerialTest, ChangesAndRemovalsAreToldApartFromAddedRows) {
    TestCompany company;
    AppDatabase& db = company.db();
    db.customStatement(QStringLiteral("CREATE TABLE scratch (x INTEGER)"));
    db.customStatement(QStringLiteral("CREATE TABLE other (x INTEGER)"));
    const auto serial = [&] { return db.onWorker([&] { return db.connection().writeSerial(); }); };
    // Both answers are taken in one visit to the worker, so no other statement can run between
    // them.
    const auto since = [&](std::uint64_t at, std::vector<std::string> tables) {
        return db.onWorker([&] {
            return std::pair{db.connection().writtenOrUndoneSince(at, tables), db.connection().changedOrUndoneSince(at, tables)};
        });
    };
    using Seen = std::pair<bool, bool>;  // written, changed

    std::uint64_t at = serial();
    db.customStatement(QStringLiteral("INSERT INTO scratch (x) VALUES (1), (2)"));
    EXPECT_EQ(since(at, {"scratch"}), Seen(true, false)) << "added rows are writes, not changes";
    EXPECT_EQ(since(at, {"other"}), Seen(false, false));

    at = serial();
    db.customStatement(QStringLiteral("UPDATE scratch SET x = 3 WHERE x = 1"));
    EXPECT_EQ(since(at, {"scratch"}), Seen(true, true));

    at = serial();
    db.customStatement(QStringLiteral("DELETE FROM scratch WHERE x = 2"));
    EXPECT_EQ(since(at, {"scratch"}), Seen(true, true));

    at = serial();
    // The third argument names the written tables. The same kind of insert without it counted as
    // an addition only; with it, the answer has to allow for updates and deletions.
    db.customStatement(QStringLiteral("INSERT INTO other (x) VALUES (1)"), {}, {QStringLiteral("other")});
    EXPECT_EQ(since(at, {"other"}), Seen(true, true)) << "a write named by the caller may have been of any kind";

    at = serial();
    EXPECT_THROW(db.transaction([&] {
        db.customStatement(QStringLiteral("INSERT INTO scratch (x) VALUES (4)"));
        throw std::runtime_error("undo");
    }), std::runtime_error);
    // The undone insert went into scratch, yet the question is about other: a rollback answers yes
    // for a table it never touched as well.
    EXPECT_EQ(since(at, {"other"}), Seen(true, true)) << "an undone insert may have hidden anything";

    // Deleting rows one by one so that each is seen leaves dropping a table as it was.
    db.customStatement(QStringLiteral("CREATE VIEW seen AS SELECT x FROM other"));
    db.customStatement(QStringLiteral("DROP VIEW seen"));
    db.customStatement(QStringLiteral("DROP TABLE other"));
    EXPECT_TRUE(db.customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name IN ('other', 'seen')")).empty());
}

// A stamp notes the state of a connection, and holds() later tells whether what was read at that
// moment may still be used. It may say no without need, as it does after a rollback in an
// unrelated table.
TEST(ReadStampTest, HoldsUntilSomethingItDependsOnMayHaveChanged) {
    TestCompany company;
    AppDatabase& db = company.db();
    for (const char* table : {"kept", "followed", "unrelated"}) db.customStatement(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(table));
    ReadStamp stamp;
    // The first list names tables read as a whole, where an added row already breaks the stamp.
    // The second names tables whose new rows the holder picks up itself, so only changed or
    // removed rows break it.
    const auto holds = [&] { return db.onWorker([&] { return stamp.holds(db.connection(), {"kept"}, {"followed"}); }); };
    const auto take = [&] { db.onWorker([&] { stamp.take(db.connection()); }); };
    const auto run = [&](const char* sql) { db.customStatement(QString::fromLatin1(sql)); };

    EXPECT_FALSE(holds()) << "nothing noted yet";
    take();
    EXPECT_TRUE(holds());
    run("INSERT INTO unrelated VALUES (1)");
    run("INSERT INTO followed VALUES (1)");
    EXPECT_TRUE(holds()) << "rows added to a followed table are the holder's to find";

    const std::vector<std::pair<const char*, const char*>> breaking = {
        {"INSERT INTO kept VALUES (1)", "a row added to a table read whole"},
        {"UPDATE followed SET x = 2", "a followed row changed"},
        {"DELETE FROM followed", "a followed row removed"},
    };
    // The order of the cases matters: the row put into followed above is first updated and then
    // deleted. The stamp is taken anew for each case, since a broken one stays broken.
    for (const auto& [sql, what] : breaking) {
        take();
        run(sql);
        EXPECT_FALSE(holds()) << what;
    }
    // SQLite can clear a whole table in one step without visiting its rows, which makes a DELETE
    // without WHERE a case of its own.
    EXPECT_EQ(db.customSelect(QStringLiteral("SELECT COUNT(*) FROM followed")).front().at(0).integer(), 0)
        << "a DELETE without WHERE still removes every row";

    take();
    EXPECT_THROW(db.transaction([&] {
        run("INSERT INTO unrelated VALUES (2)");
        throw std::runtime_error("undo");
    }), std::runtime_error);
    EXPECT_FALSE(holds()) << "anything rolled back";

    take();
    {
        // Opens the same file a second time under the name taken from its path. The commit goes to
        // an unrelated table, but the stamp breaks all the same.
        auto other = AppDatabase::forFile(company.folders(), QFileInfo(company.filePath()).completeBaseName());
        other->customStatement(QStringLiteral("INSERT INTO unrelated VALUES (3)"));
        other->close();
    }
    EXPECT_FALSE(holds()) << "another connection committed";

    take();
    // The database is fetched anew after this, and the question is written out in full because
    // holds captured the reference taken before the reopening.
    company.reopen();
    AppDatabase& reopened = company.db();
    EXPECT_FALSE(reopened.onWorker([&] { return stamp.holds(reopened.connection(), {"kept"}, {"followed"}); })) << "another connection";
}

// A small table of numbers to read from several connections at once.
class ReadTogetherTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().customStatement(QStringLiteral("CREATE TABLE numbers (n INTEGER)"));
        db().customStatement(QStringLiteral("INSERT INTO numbers VALUES (1), (2), (3)"));
    }
    AppDatabase& db() { return company_.db(); }
    // Takes the database as an argument because a job must read through the connection it was
    // handed, not through db(). The rows from SetUp give 1 + 2 + 3 = 6.
    static std::int64_t sum(AppDatabase& on) { return on.customSelect(QStringLiteral("SELECT SUM(n) FROM numbers")).front().at(0).integer(); }

    using Job = std::function<std::pair<const AppDatabase*, std::int64_t>(AppDatabase&)>;
    // Parallel reads have to be started from the database's worker, so this goes there first. A
    // direct call from the test thread throws, as the last test shows.
    std::vector<std::pair<const AppDatabase*, std::int64_t>> readTogether(const std::vector<Job>& jobs) {
        return db().onWorker([&] { return db().readTogether(jobs); });
    }

    TestCompany company_;
};

// Jobs are dealt out in turn: job i runs on connection i modulo the number of connections. With 4
// connections, jobs 1 and 5 share one.
TEST_F(ReadTogetherTest, RunsTheJobsAtOnceEachConnectionTakingItsShareAndGivesTheResultsInOrder) {
    const std::size_t connections = db().readingConnections();
    if (connections < 2) GTEST_SKIP() << "a machine of one core reads on one connection";
    // The first job of each connection waits until all of them have started: they pass only when
    // they run at the same time. The second round takes its turn after them.
    std::mutex mutex;
    std::condition_variable arrival;
    std::size_t arrived = 0;
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < 2 * connections; ++i) {
        jobs.push_back([&, i](AppDatabase& on) {
            // Only the first round waits. If the jobs ran one after another, the first would wait
            // ten seconds for the others in vain and report that it ran alone.
            if (i < connections) {
                std::unique_lock lock(mutex);
                ++arrived;
                arrival.notify_all();
                EXPECT_TRUE(arrival.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == connections; })) << "job " << i << " ran alone";
            }
            // Multiplying by the index gives each job its own result, for example 18 for job 3, so
            // results in the wrong order are noticed.
            return std::pair<const AppDatabase*, std::int64_t>(&on, sum(on) * static_cast<std::int64_t>(i));
        });
    }
    const auto results = readTogether(jobs);
    ASSERT_EQ(results.size(), jobs.size());
    std::set<const AppDatabase*> used;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].second, 6 * static_cast<std::int64_t>(i)) << "result " << i << " in its job's place";
        EXPECT_EQ(results[i].first, results[i % connections].first) << "job " << i << " on its connection's turn";
        used.insert(results[i].first);
    }
    // Together with the turn check above, this shows that no two jobs of the first round shared a
    // connection.
    EXPECT_EQ(used.size(), connections);
    EXPECT_EQ(results[0].first, &db()) << "the first job runs on the database's own connection";
}

TEST_F(ReadTogetherTest, EveryJobReadsTheLastCommitAndInsideATransactionItsRowsOnTheOwnConnection) {
    const auto sums = [&](const std::vector<std::pair<const AppDatabase*, std::int64_t>>& results) {
        std::vector<std::int64_t> all;
        for (const auto& result : results) all.push_back(result.second);
        return all;
    };
    const Job read = [](AppDatabase& on) { return std::pair<const AppDatabase*, std::int64_t>(&on, sum(on)); };
    const std::vector<Job> fourReads(4, read);
    // Four results of 6 each; after the next insert commits, all four must show 10, whichever
    // connection read them.
    EXPECT_EQ(sums(readTogether(fourReads)), std::vector<std::int64_t>(4, 6));
    db().customStatement(QStringLiteral("INSERT INTO numbers VALUES (4)"));
    EXPECT_EQ(sums(readTogether(fourReads)), std::vector<std::int64_t>(4, 10)) << "a row committed just before";

    // An uncommitted row is visible only to the connection that wrote it. To give 15 everywhere,
    // all four jobs have to run on the own connection, one after another. The body is already on
    // the worker and calls readTogether() directly.
    db().transaction([&] {
        db().customStatement(QStringLiteral("INSERT INTO numbers VALUES (5)"));
        const auto results = db().readTogether(fourReads);
        EXPECT_EQ(sums(results), std::vector<std::int64_t>(4, 15)) << "the transaction's own row, not committed yet";
        for (const auto& result : results) EXPECT_EQ(result.first, &db());
    });
}

TEST_F(ReadTogetherTest, RethrowsTheFirstFailureInTheJobsOrderOnceEveryJobHasEnded) {
    const std::size_t connections = db().readingConnections();
    // Atomic because jobs on several connections add to it at the same time.
    std::atomic<int> ended = 0;
    const auto failing = [&](const char* what) {
        return Job([&ended, what](AppDatabase&) -> std::pair<const AppDatabase*, std::int64_t> {
            ++ended;
            throw std::runtime_error(what);
        });
    };
    const Job reading = [&](AppDatabase& on) {
        ++ended;
        return std::pair<const AppDatabase*, std::int64_t>(&on, sum(on));
    };
    // A reading connection may not write: the second job's insert fails there and leaves nothing.
    const Job writing = [&](AppDatabase& on) {
        ++ended;
        // This type is not a DatabaseException, so it lands in the second handler below and is
        // reported as a failure.
        if (&on == &db()) throw std::runtime_error("the second job ran on the own connection");
        on.customStatement(QStringLiteral("INSERT INTO numbers VALUES (100)"));
        return std::pair<const AppDatabase*, std::int64_t>(&on, 0);
    };
    if (connections >= 2) {
        try {
            // The second job goes to the second connection, which needs at least two of them. Its
            // failure has to win over that of the third job, which comes later in the list.
            readTogether({reading, writing, failing("third"), reading});
            ADD_FAILURE() << "a write on a reading connection went through";
        } catch (const DatabaseException&) {
        } catch (const std::exception& other) {
            ADD_FAILURE() << other.what();
        }
        EXPECT_EQ(ended, 4);
        // Still 1 + 2 + 3: neither the 100 nor any part of that insert was kept.
        EXPECT_EQ(sum(db()), 6);
    }
    ended = 0;
    try {
        // Two of the five jobs throw. The caller gets the one that stands first in the list,
        // whichever failed first in time, and this part holds for a single connection too.
        readTogether({reading, failing("second"), failing("third"), reading, reading});
        ADD_FAILURE() << "no failure reached the caller";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "second");
    }
    EXPECT_EQ(ended, 5) << "every job ran to its end before the failure was given";

    EXPECT_THROW(db().readTogether(std::vector<Job>{reading, reading}), DatabaseException) << "off the database's worker";
}

}  // namespace

