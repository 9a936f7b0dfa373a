/*
 * Checks the life of a company database file: which names are accepted, how the file is created at
 * the first statement, and what happens when it is opened read-only or carries a newer version.
 * Several tests go around the database classes with plain SQLite connections or file digests, to
 * see what is really on disk. A small database with a failing creation covers interrupted setup.
 * The last tests work on vouchers, where posted rows must resist changes that drafts allow.
 */
#include "data/db/books_year.h"
#include "data/db/posted_voucher_guards.h"
#include "data/db/report_indexes.h"
#include "data/db/sql/sql_errors.h"
#include "support/test_company.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// An empty result means the file could not be opened. Two such results would compare as equal, so
// a test that relies on the digest should first make sure it is not empty.
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on the file through a connection of its own, as another program would.
void rawExecute(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT leaves just this helper, not the calling test, which goes on with the failure
    // recorded.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // sqlite3_exec allocates the message, so it must be released with sqlite3_free, which accepts
    // null when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
}

QStringList schemaObjects(Database& db, const QString& type) {
    QStringList names;
    // Order by rowid gives the order of creation, so comparing whole lists also checks the
    // sequence in which entities were created. SQLite's own objects, such as sqlite_sequence for
    // AUTOINCREMENT, are left out.
    for (const auto& row : db.customSelect("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY rowid",
                                           {type})) {
        names << row.at(0).text();
    }
    return names;
}

TEST(AppDatabaseNameTest, OnlyCompanyFileNamesReachAPath) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // The accepted names end in eight lower-case hex digits, with an optional number and "_fy_" in
    // front of them. Seven or nine digits, upper case, a missing or non-numeric year id and path
    // parts all fail. The trailing line break is there because a pattern ending in $ can match
    // just before one.
    const Case cases[] = {
        {"company_0a1b2c3d", true},       {"company_12_fy_deadbeef", true}, {"company_0A1B2C3D", false},
        {"company_0a1b2c3", false},       {"company_0a1b2c3d0", false},     {"../company_0a1b2c3d", false},
        {"company_0a1b2c3d/../x", false}, {"company__fy_0a1b2c3d", false},  {"kelvaro_registry", false},
        {"", false},                      {"company_x_fy_0a1b2c3d", false}, {"company_0a1b2c3d\n", false},
    };
    TempFolders folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            // No statement runs here, so a bad name must be refused by forFile itself, before the
            // database is used.
            EXPECT_NO_THROW(AppDatabase::forFile(folders.folders(), c.name));
        } else {
            EXPECT_THROW(AppDatabase::forFile(folders.folders(), c.name), InvalidDatabaseNameException);
        }
    }
}

TEST(AppDatabaseTest, ANewFileIsCreatedAtTheFirstStatementWithEveryEntity) {
    TestCompany company;
    EXPECT_FALSE(QFile::exists(company.filePath())) << "nothing touches the disk before the first statement";
    EXPECT_TRUE(company.filePath().endsWith("/Documents/company_0a1b2c3d.sqlite"));

    // Even a plain select opens the database, and with it creates the file and its whole layout.
    EXPECT_TRUE(company.db().vouchers().select().empty());
    EXPECT_TRUE(QFile::exists(company.filePath()));
    // A change of the schema version has to be carried into this number, and into the 36 that the
    // tests below use as a version newer than the program's.
    EXPECT_EQ(company.db().customSelect("PRAGMA user_version;").at(0).at(0).integer(), 35);

    QStringList expectedTables;
    QStringList expectedTriggers;
    QStringList expectedIndexes;
    // Sorts the names into one list per kind and keeps their order, because the lists are compared
    // with the creation order in the file.
    for (const SchemaEntity& entity : AppDatabase::allSchemaEntities()) {
        (entity.kind == SchemaEntity::Kind::table     ? expectedTables
         : entity.kind == SchemaEntity::Kind::trigger ? expectedTriggers
                                                      : expectedIndexes)
            << entity.name;
        const auto stored = company.db().customSelect("SELECT sql FROM sqlite_master WHERE name = ?", {entity.name});
        // Stops the test if the entity is not there exactly once, since the lines below read its
        // first row.
        ASSERT_EQ(stored.size(), 1u) << entity.name.toStdString();
        // SQLite keeps a table's text without "IF NOT EXISTS" and the closing semicolon.
        QString expected = entity.sql;
        if (entity.kind == SchemaEntity::Kind::table) expected = expected.replace("IF NOT EXISTS ", "").chopped(1);
        EXPECT_EQ(stored[0].at(0).text(), expected);
    }
    // The year's record comes after the stored layout.
    expectedTables << books_year::table().name;
    EXPECT_EQ(schemaObjects(company.db(), "table"), expectedTables);
    // The guards against replacing posted rows come after the stored layout, with their own texts.
    for (const SchemaEntity& entity : posted_voucher_guards::all()) {
        expectedTriggers << entity.name;
        const auto stored = company.db().customSelect("SELECT sql FROM sqlite_master WHERE name = ?", {entity.name});
        ASSERT_EQ(stored.size(), 1u) << entity.name.toStdString();
        EXPECT_EQ(stored[0].at(0).text(), entity.sql);
    }
    EXPECT_EQ(schemaObjects(company.db(), "trigger"), expectedTriggers);
    // The indexes the reports read come after the stored layout, with their own texts.
    for (const SchemaEntity& entity : report_indexes::all()) {
        expectedIndexes << entity.name;
        const auto stored = company.db().customSelect("SELECT sql FROM sqlite_master WHERE name = ?", {entity.name});
        ASSERT_EQ(stored.size(), 1u) << entity.name.toStdString();
        EXPECT_EQ(stored[0].at(0).text(), entity.sql);
    }
    EXPECT_EQ(schemaObjects(company.db(), "index"), expectedIndexes);
    // The loop above compares the file with the program's own entity list, so a changed text would
    // pass there. This literal pins one table independently of that list.
    EXPECT_EQ(company.db().customSelect("SELECT sql FROM sqlite_master WHERE name = 'cost_centres'").at(0).at(0).text(),
              R"(CREATE TABLE "cost_centres" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
              R"("parent_cost_centre_id" INTEGER NULL REFERENCES cost_centres (id), )"
              R"("is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))");
}

TEST(AppDatabaseTest, AFileAtTheCurrentVersionRunsNoSchemaStatement) {
    TestCompany company;
    company.db().currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
    company.db().close();
    // The version number stays as it is while a table goes missing. If opening ran any creation
    // statement for a current file, the table would be back at the end.
    rawExecute(company.filePath(), "DROP TABLE exchange_rates;");
    company.reopen();
    EXPECT_EQ(company.db().currencies().select().size(), 1u);
    EXPECT_TRUE(company.db().customSelect("SELECT 1 FROM sqlite_master WHERE name = 'exchange_rates'").empty());
}

TEST(AppDatabaseTest, ReadOnlyAnswersSelectsAndRefusesEveryChangeLeavingTheFileAsItWas) {
    TestCompany company;
    company.db().currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
    company.reopen(true);
    // The digest is taken with the database closed, so it describes the file at rest and can be
    // compared with the one taken after the final close.
    company.db().close();
    const QByteArray before = fileDigest(company.filePath());
    company.reopen(true);

    EXPECT_EQ(company.db().currencies().select().size(), 1u);
    const std::vector<std::function<void()>> changes = {
        [&] { company.db().currencies().insert(CurrenciesCompanion::insert("USD", "$")); },
        [&] { company.db().customStatement("DELETE FROM currencies"); },
        [&] { company.db().customStatement("CREATE TABLE x (a)"); },
        [&] { company.db().customStatement("PRAGMA user_version = 7"); },
    };
    for (const auto& change : changes) {
        try {
            change();
            // Reached just when the change did not throw.
            ADD_FAILURE() << "a change went through";
        } catch (const SqliteException& error) {
            EXPECT_TRUE(error.message().contains("readonly database")) << error.message().toStdString();
        }
    }
    EXPECT_EQ(company.db().customSelect("PRAGMA user_version;").at(0).at(0).integer(), 35);
    company.db().close();
    EXPECT_EQ(fileDigest(company.filePath()), before);
}

TEST(AppDatabaseTest, ANewFileCannotBeCreatedReadOnly) {
    // The second argument asks for read-only, and no file exists yet. SQLite cannot create one in
    // that mode, so the first statement has to fail.
    TestCompany company(QStringLiteral("company_0a1b2c3d"), true);
    try {
        company.db().vouchers().select();
        ADD_FAILURE() << "created";
    } catch (const SqliteException& error) {
        EXPECT_TRUE(error.message().contains("readonly database"));
    }
    company.reopen(false);
    EXPECT_TRUE(company.db().vouchers().select().empty()) << "a later writable opening creates the file";
}

TEST(AppDatabaseTest, AFileOfANewerProgramIsRefusedAndKeepsItsVersion) {
    TestCompany company;
    company.db().vouchers().select();
    company.db().close();
    // One above the current version is enough to make the file count as newer.
    rawExecute(company.filePath(), "PRAGMA user_version = 36;");
    company.reopen();
    EXPECT_THROW(company.db().vouchers().select(), NewerSchemaException);
    company.db().close();
    // After the refusal the file must still take writes from another connection.
    rawExecute(company.filePath(), "CREATE TABLE probe AS SELECT 0 AS v; UPDATE probe SET v = (SELECT 1);");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(company.filePath().toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The version is read with plain SQLite, because the program's own database class refuses this
    // file.
    sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 36);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST(AppDatabaseTest, AFileOfANewerProgramInRollbackJournalModeIsLeftByteForByte) {
    TempFolders folders;
    const QString path = QDir(folders.folders().documents).filePath(QStringLiteral("company_0a1b2c3d.sqlite"));
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(folders.folders().documents);
    rawExecute(path, "CREATE TABLE later (v TEXT); INSERT INTO later VALUES ('kept'); PRAGMA user_version = 36;");
    // Opens read-only so that looking at the mode cannot change the file. If the query fails the
    // mode stays empty, and the comparison with "delete" fails.
    const auto journalMode = [&] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr);
        QString mode;
        if (sqlite3_step(stmt) == SQLITE_ROW) mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return mode;
    };
    // Confirms the starting point: a file made by plain SQLite uses the rollback journal.
    // Switching to write-ahead logging is stored in the file header, so an opening that switched
    // before checking the version would alter the bytes.
    ASSERT_EQ(journalMode(), "delete");
    const QStringList filesBefore = QDir(folders.folders().documents).entryList(QDir::Files, QDir::Name);
    const QByteArray before = fileDigest(path);
    ASSERT_FALSE(before.isEmpty());

    // Both modes are tried on the same file, the writable one first, as that is the one able to
    // change it.
    for (const bool readOnly : {false, true}) {
        auto db = AppDatabase::forFile(folders.folders(), QStringLiteral("company_0a1b2c3d"), readOnly);
        EXPECT_THROW(db->vouchers().select(), NewerSchemaException) << readOnly;
        // Closed before the digest and the file list are taken, so that nothing still held open
        // can blur the result.
        db->close();
    }
    EXPECT_EQ(fileDigest(path), before);
    EXPECT_EQ(journalMode(), "delete");
    // Nothing beside it either: no write-ahead log, no lookup file.
    EXPECT_EQ(QDir(folders.folders().documents).entryList(QDir::Files, QDir::Name), filesBefore);
}

// A schema whose creation can be made to fail after its first table.
class FlakySchemaDatabase : public Database {
public:
    FlakySchemaDatabase(const QString& path, bool failCreation)
        : Database(Options{path, QString(), false}), failCreation_(failCreation) {}
    // Closes while this class's overrides are still in place; once the base destructor runs,
    // virtual calls no longer reach them.
    ~FlakySchemaDatabase() override { close(); }

protected:
    int schemaVersion() const override { return 3; }
    void createAll(SqliteConnection& connection) override {
        connection.execute("CREATE TABLE first (a)");
        // Throws between the two tables, so there is already something in the database that has to
        // be undone.
        if (failCreation_) throw std::runtime_error("power cut");
        connection.execute("CREATE TABLE second (b)");
    }
    // A file left by a broken creation must be treated as new, so reaching an upgrade fails the
    // test.
    void upgrade(SqliteConnection&, int) override { FAIL() << "no upgrade expected"; }

private:
    bool failCreation_;
};

TEST(DatabaseOpeningTest, AnInterruptedCreationLeavesNothingAndIsRepeatedAtTheNextOpening) {
    TempFolders folders;
    const QString path = folders.folders().documents + "/flaky.sqlite";
    {
        // The inner scope ends this connection before the same path is opened again.
        FlakySchemaDatabase failing(path, true);
        EXPECT_THROW(failing.customSelect("SELECT 1"), std::runtime_error);
        EXPECT_THROW(failing.customSelect("SELECT 1"), std::runtime_error) << "every statement retries the opening";
    }
    FlakySchemaDatabase working(path, false);
    // createAll creates "first" without IF NOT EXISTS, so this opening would fail if the broken
    // attempt had left the table behind. The version 3 is set by the opening itself, as createAll
    // does not write it.
    EXPECT_EQ(working.customSelect("PRAGMA user_version").at(0).at(0).integer(), 3);
    EXPECT_EQ(working.customSelect("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").at(0).at(0).integer(), 2);
}

// Gives each test a fresh company with one currency, one ledger group and two ledgers. The bare 1
// and 2 passed to the inserts are their ids, which count from 1 in a new file, so the order in
// SetUp matters.
class PostedVoucherTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
        db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
        db().ledgers().insert(LedgersCompanion::insert("Cash", 1, 1));
        db().ledgers().insert(LedgersCompanion::insert("Bank", 1, 1));
    }

    // Adds a voucher and two entries that balance at 500 and -500, in one transaction, and returns
    // the voucher's id. The header goes in first with its final status, so entries must still be
    // insertable under a header already marked as posted.
    std::int64_t insertVoucher(VoucherStatus status) {
        return db().transaction([&] {
            const auto id = db().vouchers().insert(
                VouchersCompanion::insert(VoucherType::contra, "C-1", QDateTime::currentDateTime(), status));
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, 1, BigInt(500), 1));
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, 2, BigInt(-500), 1));
            return id;
        });
    }

    AppDatabase& db() { return company_.db(); }
    TestCompany company_;
};

TEST_F(PostedVoucherTest, PostedVouchersAndTheirEntriesCannotChange) {
    const auto posted = insertVoucher(VoucherStatus::posted);
    // SQLite triggers run per affected row. Without entries, the statements on voucher_entries
    // below would touch nothing and raise no error.
    EXPECT_EQ(db().voucherEntries().select("WHERE voucher_id = ?", {posted}).size(), 2u);
    struct Case {
        QString sql;
        QString message;
    };
    // Each statement has its own message, so a refusal by the wrong guard also fails the case.
    const Case cases[] = {
        {"UPDATE vouchers SET narration = 'x' WHERE id = ?", "Posted vouchers are immutable; create a reversing voucher instead."},
        {"DELETE FROM vouchers WHERE id = ?", "Posted vouchers cannot be deleted; create a reversing voucher instead."},
        {"UPDATE voucher_entries SET narration = 'x' WHERE voucher_id = ?", "Entries of a posted voucher are immutable."},
        {"DELETE FROM voucher_entries WHERE voucher_id = ?", "Entries of a posted voucher cannot be deleted."},
    };
    for (const Case& c : cases) {
        try {
            db().customStatement(c.sql, {posted});
            ADD_FAILURE() << c.sql.toStdString();
        } catch (const SqliteException& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
    }
    // A refused statement must leave no trace: the narration is still null and both entries
    // remain.
    EXPECT_FALSE(db().vouchers().selectOne("WHERE id = ?", {posted})->narration.has_value());
    EXPECT_EQ(db().voucherEntries().select().size(), 2u);
}

TEST_F(PostedVoucherTest, DraftVouchersCanChange) {
    const auto draft = insertVoucher(VoucherStatus::draft);
    VouchersCompanion change;
    // The outer field says whether the column is written at all, the inner optional whether its
    // value is null. Columns left unset here stay as they are.
    change.narration = std::optional<QString>("corrected");
    EXPECT_EQ(db().vouchers().update(change, "WHERE id = ?", {draft}), 1);
    // Entries go first, as they refer to the voucher. The returned numbers are the rows affected:
    // two entries, then one voucher.
    EXPECT_EQ(db().voucherEntries().deleteWhere("WHERE voucher_id = ?", {draft}), 2);
    EXPECT_EQ(db().vouchers().deleteWhere("WHERE id = ?", {draft}), 1);
}

TEST_F(PostedVoucherTest, AVoucherRowCarriesItsDefaults) {
    const auto id = insertVoucher(VoucherStatus::posted);
    const Voucher voucher = *db().vouchers().selectOne("WHERE id = ?", {id});
    // 36 characters is the length of a UUID in text form with its hyphens and without braces: 32 +
    // 4.
    EXPECT_EQ(voucher.syncUuid.size(), 36);
    EXPECT_FALSE(voucher.vatDetailRecorded);
    // The creation time comes from the clock during the insert, so a few seconds either way are
    // allowed.
    EXPECT_LE(std::abs(voucher.createdAt.secsTo(QDateTime::currentDateTime())), 5);
    const auto entries = db().voucherEntries().select("WHERE voucher_id = ? ORDER BY id", {id});
    EXPECT_EQ(entries[0].amountMinor, 500);
    EXPECT_EQ(entries[1].amountMinor, -500);
    EXPECT_EQ(entries[0].exchangeRateSnapshot, 1.0);
    EXPECT_EQ(entries[0].lineOrder, 0);

    const VouchersCompanion copy = voucher.toCompanion();
    // A null column is carried over as present with an empty value, so inserting the copy writes
    // null explicitly and does not fall back to a default.
    EXPECT_TRUE(copy.narration.present());
    EXPECT_FALSE(copy.narration.value().has_value());
    EXPECT_EQ(copy.syncUuid.value(), voucher.syncUuid);
}

}  // namespace
