/*
 * Exercises backing up, listing, restoring and deleting company files with real SQLite files on
 * disk. The fixture opens and seeds one year, adds two operators and an audit row, then writes a
 * second year and closes it. The repository and the access guard read the time and the signed-in
 * operator through lambdas, so a test changes either by assigning now or signedIn between calls.
 * Contents are checked through the separate sqlite3 program, so a copy must be readable outside
 * the process that made it. Refusals are checked for what they leave untouched, and successful
 * restores for the copy kept aside and the audit row.
 */
#include "data/repositories/backup_repository.h"

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/voucher_key_index.h"
#include "core/errors/friendly_error_message.h"
#include "support/external_tool.h"
#include "support/filling_disk.h"
#include "support/test_company.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A stem is the file name without its .sqlite ending. The same text is passed to the repository,
// names the backups folder and turns up as "file" in the audit snapshots.
const QString kOpenStem = QStringLiteral("company_0a1b2c3d");
const QString kClosedStem = QStringLiteral("company_1a2b3c4d");

// A file that cannot be opened gives the same empty array as a file of 0 bytes, so a comparison
// means something only for a path known to exist.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the path held before. ASSERT_TRUE needs a function returning void, and when it
// fails it leaves only this helper: the calling test runs on, already marked as failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs the statement in a process of its own. A non-zero exit code is recorded as a failure with
// the program's error text, but the output is still returned, because EXPECT does not end the
// function. Trimming drops the final newline, so results compare directly with words such as "ok".
QString sqlite3Say(const QString& path, const QString& sql) {
    const ToolResult r = runTool(QStringLiteral("sqlite3"), {path, sql});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

// Everything a file holds, as the sqlite3 program prints it.
QString dump(const QString& path) { return sqlite3Say(path, QStringLiteral(".dump")); }

class BackupRepositoryTest : public ::testing::Test {
protected:
    // Runs after all the members below are initialised, so company, guard and backups can be used
    // here. The ids of the two operators are known only once their rows are inserted.
    BackupRepositoryTest() {
        AppDatabase& db = company.db();
        seedDefaultChartOfAccountsIfEmpty(db, 2, QStringLiteral("SAR"), QStringLiteral("SR"));
        OperatorsCompanion row = OperatorsCompanion::insert(QStringLiteral("Huda"), QStringLiteral("x"), QStringLiteral("y"));
        row.role = OperatorRole::owner;
        owner = db.operators().insert(row);
        // The holder is replaced as a whole, so the role has to be set again before the insert.
        row = OperatorsCompanion::insert(QStringLiteral("Amal"), QStringLiteral("x"), QStringLiteral("y"));
        row.role = OperatorRole::accountant;
        accountant = db.operators().insert(row);
        // Must come before the first use of the guard, whose lambda reads signedIn at the moment
        // it is called.
        signedIn = owner;
        // Gives the audit log a first row. Rows written by a test therefore start at index 1.
        guard.record(QStringLiteral("ledger"), 1, QStringLiteral("create"), Json::object({{"name", "Cash"}}));

        // A closed year of the same company, with books of its own.
        auto closed = AppDatabase::forFile(folders(), kClosedStem);
        seedDefaultChartOfAccountsIfEmpty(*closed, 2, QStringLiteral("SAR"), QStringLiteral("SR"));
        // This group marks the closed year's books. The closed-year restore test renames it in its
        // source file to tell the restored books from the replaced ones.
        closed->ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Closed-year group"), LedgerNature::asset));
        // Closed before any test body runs, so that this fixture holds no connection to the file
        // that a closed-year restore replaces.
        closed->close();
    }

    const UserFolders& folders() const { return company.folders(); }
    QString documents(const QString& name) const { return QDir(folders().documents).filePath(name); }

    // Ordering by id gives the order of insertion: the fixture's row is first and back() is the
    // latest.
    std::vector<AuditComplianceLogData> audits(AppDatabase& db) {
        return db.auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    }
    // Parsing lets a test compare by keys and values, whatever the order of keys or the spacing in
    // the stored text. Text that is not valid JSON throws and fails the test.
    static nlohmann::json snapshot(const AuditComplianceLogData& row) {
        return nlohmann::json::parse(row.canonicalSnapshotJson.toStdString());
    }
    QString backupPath(const QString& stem, const BackupInfo& info) const {
        return QDir(backups.backupsFolder(stem)).filePath(info.fileName);
    }

    // Members are initialised in the order they are declared, and both guard and backups take
    // something from company, so company has to stay above them. It is then also destroyed after
    // them.
    TestCompany company{kOpenStem};
    std::optional<std::int64_t> signedIn;
    AccessGuard guard{company.db(), [this] { return signedIn; }};
    // The clock stands still unless a test moves it. 09:15:02 on 7 March 2025 appears in file
    // names as 20250307_091502.
    QDateTime now{QDate(2025, 3, 7), QTime(9, 15, 2)};
    BackupRepository backups{company.folders(), [this] { return now; }};
    std::int64_t owner = 0;
    std::int64_t accountant = 0;
};

TEST_F(BackupRepositoryTest, ABackupIsACompleteFileThatSqliteReadsOnItsOwn) {
    // Taken before the first backup, because each backup adds an audit row to the live file. The
    // first copy must equal this state, so it does not contain the row that reports it.
    const QString liveBefore = dump(company.filePath());
    const BackupInfo first = backups.createBackup(guard, QStringLiteral("Al Noor Trading Co."), kOpenStem);
    const BackupInfo second = backups.createBackup(guard, QStringLiteral("Al Noor Trading Co."), kOpenStem);
    const BackupInfo arabic = backups.createBackup(guard, QStringLiteral("شركة النور"), kOpenStem);
    const BackupInfo pathLike = backups.createBackup(guard, QStringLiteral("../../etc/passwd"), kOpenStem);
    // All four names are made at the same second. The final dot of "Co." is dropped, a name
    // already taken gets _2, Arabic letters are kept, and the dots and slashes of
    // "../../etc/passwd" vanish, which leaves etcpasswd.
    EXPECT_EQ(first.fileName, "Al Noor Trading Co_20250307_091502.sqlite");
    EXPECT_EQ(second.fileName, "Al Noor Trading Co_20250307_091502_2.sqlite");
    EXPECT_EQ(arabic.fileName, QStringLiteral("شركة النور_20250307_091502.sqlite"));
    EXPECT_EQ(pathLike.fileName, "etcpasswd_20250307_091502.sqlite");
    EXPECT_EQ(first.sizeBytes, QFileInfo(backupPath(kOpenStem, first)).size());
    EXPECT_GT(first.sizeBytes, 0);

    // The live file is in write-ahead-log mode and open; the copy stands alone all the same.
    const QString copy = backupPath(kOpenStem, first);
    // Changes still waiting in a -wal file would be lost to anyone who took the .sqlite file
    // alone.
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    EXPECT_EQ(sqlite3Say(copy, QStringLiteral("PRAGMA integrity_check;")), "ok");
    EXPECT_EQ(sqlite3Say(copy, QStringLiteral("PRAGMA journal_mode;")), "delete");
    // This is the user_version of a file with the current schema. The refusal test uses 36, one
    // above it, as a newer file, so both numbers have to move together when the schema version
    // rises.
    EXPECT_EQ(sqlite3Say(copy, QStringLiteral("PRAGMA user_version;")), "35");
    EXPECT_EQ(dump(copy), liveBefore);

    // One row from the fixture and one for each of the four backups make five.
    const auto logged = audits(company.db());
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[1].action, "create_backup");
    EXPECT_EQ(logged[1].entityType, "backup");
    EXPECT_EQ(logged[1].entityId, 0);
    EXPECT_EQ(snapshot(logged[1]),
              (nlohmann::json{{"backup", "Al Noor Trading Co_20250307_091502.sqlite"}, {"file", "company_0a1b2c3d"}}));
    EXPECT_TRUE(AuditComplianceRepository(company.db()).verifyChainIntegrity());
}

TEST_F(BackupRepositoryTest, ListsOnlyItsOwnCopiesNewestFirst) {
    EXPECT_TRUE(backups.listBackups(kClosedStem).empty());
    // The folder is there after the listing, although no backup has been made for this year.
    EXPECT_TRUE(QDir(backups.backupsFolder(kClosedStem)).exists());

    const BackupInfo older = backups.createBackup(guard, QStringLiteral("A"), kOpenStem);
    // Moves the stamp in the next file name from 091502 to 101502.
    now = now.addSecs(3600);
    const BackupInfo newer = backups.createBackup(guard, QStringLiteral("A"), kOpenStem);
    const QDir folder(backups.backupsFolder(kOpenStem));
    // The test clock reaches the file name but not the modification time, which the system sets
    // while both files are written moments apart. Setting the older file back to 1 January makes
    // name and time agree on the order. Qt changes a file's time only while the file is open.
    QFile olderFile(folder.filePath(older.fileName));
    ASSERT_TRUE(olderFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(olderFile.setFileTime(QDateTime(QDate(2025, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
    olderFile.close();
    // Three entries that must stay out of the list: a folder with the right ending, a file with
    // another ending, and a file whose ending is in capitals.
    folder.mkdir(QStringLiteral("inner.sqlite"));
    writeBytes(folder.filePath(QStringLiteral("notes.txt")), "x");
    writeBytes(folder.filePath(QStringLiteral("upper.SQLITE")), "x");

    const auto listed = backups.listBackups(kOpenStem);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, newer.fileName);
    EXPECT_EQ(listed[1].fileName, older.fileName);
}

TEST_F(BackupRepositoryTest, BackingUpAsksForTheRightRoleAndAFileThatExists) {
    signedIn = accountant;
    EXPECT_THROW(backups.createBackup(guard, QStringLiteral("A"), kOpenStem), PermissionDeniedException);
    signedIn = owner;
    // Written as try and catch because the refusal code and the text are both read from the
    // exception, which EXPECT_THROW would discard.
    try {
        backups.createBackup(guard, QStringLiteral("A"), QStringLiteral("company_99999999"));
        FAIL() << "a missing year was backed up";
    } catch (const BackupRefusedException& e) {
        EXPECT_EQ(e.refusal(), BackupRefusal::missing);
        EXPECT_STREQ(e.what(), "This file cannot be restored: missing");
    }
    // Names that are not the program's own never reach the file system.
    EXPECT_THROW(backups.createBackup(guard, QStringLiteral("A"), QStringLiteral("../company_0a1b2c3d")), std::invalid_argument);
    // None of the three rejected calls left a copy in the folder.
    EXPECT_TRUE(backups.listBackups(kOpenStem).empty());
}

// A copy that runs out of room is told as the full disk it is, and leaves no part of itself.
TEST_F(BackupRepositoryTest, ABackupWithoutRoomSaysTheDiskIsFullAndLeavesNoCopy) {
    FillingDisk disk;
    disk.fill(QStringLiteral(".partial"));
    // The exception is kept whatever its type, so that both translations are made from the same
    // failure after the disk has room again.
    std::exception_ptr failure;
    try {
        backups.createBackup(guard, QStringLiteral("A"), kOpenStem);
    } catch (...) {
        failure = std::current_exception();
    }
    // Stands before the assertions, since a failing ASSERT_TRUE would leave the test at once.
    disk.makeRoom();
    ASSERT_TRUE(failure) << "a backup was written to a full disk";
    // Shows that writes really were turned away, so the failure did not come from something else.
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, failure),
              "The disk is full, so this was not saved. Free some space on the disk, then try again.");
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, failure),
              "القرص ممتلئ، فلم يُحفظ هذا. وفّر بعض المساحة على القرص، ثم حاول مرة أخرى.");
    // Hidden files are included, so a leftover part under a name starting with a dot would be
    // noticed too.
    EXPECT_TRUE(QDir(backups.backupsFolder(kOpenStem)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupRepositoryTest, ARefusedClosedYearRestoreWritesNothing) {
    const QString liveClosed = documents(kClosedStem + QStringLiteral(".sqlite"));
    // This backup supplies the bytes for most of the sources below. It is also the one copy in the
    // closed year's folder, which is why the loop expects the list to stay at 1.
    const QString good = backupPath(kClosedStem, backups.createBackup(guard, QStringLiteral("good"), kClosedStem));
    const QByteArray goodBytes = fileBytes(good);
    const QString scratch = documents(QStringLiteral("sources"));
    QDir().mkpath(scratch);
    // Returns the path it has written, so a row of the case table can create its file in place.
    const auto source = [&](const char* name, const QByteArray& bytes) {
        const QString path = QDir(scratch).filePath(QString::fromLatin1(name));
        writeBytes(path, bytes);
        return path;
    };
    QByteArray flipped = goodBytes;
    // The header of page 2, wherever the page size puts it.
    const int pageSize = (static_cast<unsigned char>(goodBytes[16]) << 8) | static_cast<unsigned char>(goodBytes[17]);
    // The size is read from bytes 16 and 17 of the SQLite header, high byte first: 0x10 and 0x00
    // give 4096. The file must be longer than two pages, so that the bytes changed next lie inside
    // a complete second page.
    ASSERT_GT(goodBytes.size(), 2 * pageSize);
    // Inverting changes every one of the 12 bytes; with a page size of 4096 these are bytes 4096
    // to 4107. Page 1 stays intact, so the file still begins like a proper database and the damage
    // shows only when page 2 is read.
    for (int i = pageSize; i < pageSize + 12; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    const QString newer = source("newer.sqlite", goodBytes);
    sqlite3Say(newer, QStringLiteral("PRAGMA user_version = 36;"));
    // The sqlite3 program creates this file. It is a sound database, but its only table is notes.
    const QString foreign = QDir(scratch).filePath(QStringLiteral("foreign.sqlite"));
    sqlite3Say(foreign, QStringLiteral("CREATE TABLE notes(text); INSERT INTO notes VALUES ('hello');"));
    const QString locked = source("locked.sqlite", goodBytes);
    // BEGIN EXCLUSIVE on this second connection keeps other connections from reading a file in
    // rollback-journal mode. The lock has to last through the whole loop and ends with the
    // ROLLBACK after it.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    struct Case {
        const char* what;
        QString path;
        BackupRefusal refusal;
    };
    const Case cases[] = {
        {"gone", QDir(scratch).filePath(QStringLiteral("gone.sqlite")), BackupRefusal::missing},
        {"a folder", scratch, BackupRefusal::missing},
        {"0 bytes", source("empty.sqlite", {}), BackupRefusal::notADatabase},
        {"text", source("text.sqlite", "Dear customer,\nthank you.\n"), BackupRefusal::notADatabase},
        {"truncated", source("truncated.sqlite", goodBytes.left(goodBytes.size() / 2)), BackupRefusal::notADatabase},
        {"flipped bytes", source("flipped.sqlite", flipped), BackupRefusal::notADatabase},
        {"another program's", foreign, BackupRefusal::notACompanyFile},
        {"version 36", newer, BackupRefusal::fromNewerVersion},
        {"locked", locked, BackupRefusal::inUse},
        {"the year's own file", liveClosed, BackupRefusal::inUse},
        {"the open year's file", company.filePath(), BackupRefusal::inUse},
    };
    // Both values are taken after the good backup and the case table are made, so they contain
    // everything the setup itself wrote.
    const QByteArray before = fileBytes(liveClosed);
    const std::size_t auditsBefore = audits(company.db()).size();
    for (const Case& c : cases) {
        // ADD_FAILURE and the EXPECT checks let the loop go on, so one run reports every wrong
        // case, each named by its what text.
        try {
            backups.restoreClosedYear(guard, company.db(), kClosedStem, c.path);
            ADD_FAILURE() << c.what << " was restored";
        } catch (const BackupRefusedException& e) {
            EXPECT_EQ(e.refusal(), c.refusal) << c.what;
        }
        EXPECT_EQ(fileBytes(liveClosed), before) << c.what;
        // Still 1 means that no before-restore copy was made for a restore that was then refused.
        EXPECT_EQ(backups.listBackups(kClosedStem).size(), 1u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(liveClosed + QStringLiteral(".restoring"))) << c.what;
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Restoring over the open year this way is refused as well: it must be closed first.
    EXPECT_THROW(backups.restoreClosedYear(guard, company.db(), kOpenStem, good), BackupRefusedException);
    // Neither the refused sources nor the refused open year added an audit row.
    EXPECT_EQ(audits(company.db()).size(), auditsBefore);
    // The source is the good backup, so only the role stands in the way here.
    signedIn = accountant;
    EXPECT_THROW(backups.restoreClosedYear(guard, company.db(), kClosedStem, good), PermissionDeniedException);
}

TEST_F(BackupRepositoryTest, RestoresAClosedYearKeepingTheFileItReplaces) {
    const QString liveClosed = documents(kClosedStem + QStringLiteral(".sqlite"));
    // The source: an older file of this program (version 20 opens and is upgraded later).
    const QString source = documents(QStringLiteral("old year.sqlite"));
    // The copy is placed outside the backups folder and under a name of the user's kind, which
    // later appears in the snapshot as restoredFrom.
    QFile::copy(backupPath(kClosedStem, backups.createBackup(guard, QStringLiteral("x"), kClosedStem)), source);
    // The renamed group makes the source differ from the live file. Without it the two dumps would
    // match even if nothing had been restored.
    sqlite3Say(source, QStringLiteral("UPDATE ledger_groups SET name = 'Restored group' WHERE name = 'Closed-year group';"
                                      "PRAGMA user_version = 20;"));
    const QString replacedDump = dump(liveClosed);
    // One minute after 09:15:02 gives the stamp 091602 in the name of the copy kept aside.
    now = now.addSecs(60);

    backups.restoreClosedYear(guard, company.db(), kClosedStem, source);
    EXPECT_EQ(dump(liveClosed), dump(source));
    const auto listed = backups.listBackups(kClosedStem);
    // The backup made for the source and the copy of the replaced file, the newer one first.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, "before-restore_20250307_091602.sqlite");
    EXPECT_EQ(dump(QDir(backups.backupsFolder(kClosedStem)).filePath(listed[0].fileName)), replacedDump);

    const auto logged = audits(company.db());
    EXPECT_EQ(logged.back().action, "restore_closed_year");
    EXPECT_EQ(snapshot(logged.back()), (nlohmann::json{{"file", "company_1a2b3c4d"},
                                                       {"fileBeforeRestore", "before-restore_20250307_091602.sqlite"},
                                                       {"restoredFrom", "old year.sqlite"}}));
    // With no live file nothing is kept aside.
    backups.deleteCompanyFile(kClosedStem);
    EXPECT_FALSE(QFileInfo::exists(liveClosed));
    backups.deleteCompanyFile(kClosedStem);  // nothing there: nothing to do
    backups.restoreClosedYear(guard, company.db(), kClosedStem, source);
    EXPECT_EQ(snapshot(audits(company.db()).back())["fileBeforeRestore"], nullptr);
    // Still two: the second restore found no live file and so added no before-restore copy.
    EXPECT_EQ(backups.listBackups(kClosedStem).size(), 2u);
}

TEST_F(BackupRepositoryTest, RestoresTheOpenYearThroughAFreshConnection) {
    const BackupInfo saved = backups.createBackup(guard, QStringLiteral("Al Noor"), kOpenStem);
    // Books change after the backup; the restore takes them back.
    company.db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Later"), LedgerNature::asset));
    // Five seconds on, the copy of the books before the restore is stamped 091507.
    now = now.addSecs(5);
    int reopened = 0;
    // The repository calls this itself to get the connection to the restored file, and the counter
    // shows that it does so once. The test goes on with the returned database instead of
    // company.db().
    const auto reopen = [&] {
        ++reopened;
        return std::shared_ptr<AppDatabase>(AppDatabase::forFile(folders(), kOpenStem));
    };

    const std::shared_ptr<AppDatabase> db = backups.restoreBackup(guard, company.db(), saved.fileName, kOpenStem, reopen);
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(db->ledgerGroups().select(QStringLiteral("WHERE name = 'Later'")).empty());
    // Read through the new connection: the row about the restore stands in the restored file,
    // under the owner, although the guard was built on the earlier database.
    const auto logged = audits(*db);
    EXPECT_EQ(logged.back().action, "restore_backup");
    EXPECT_EQ(logged.back().operatorId, owner);
    EXPECT_EQ(snapshot(logged.back()), (nlohmann::json{{"booksBeforeRestore", "before-restore_20250307_091507.sqlite"},
                                                       {"file", "company_0a1b2c3d"},
                                                       {"restoredFrom", saved.fileName.toStdString()}}));
    // The restore row joins the restored file's own chain.
    EXPECT_TRUE(AuditComplianceRepository(*db).verifyChainIntegrity());
    db->close();
    const QString beforeRestore = QDir(backups.backupsFolder(kOpenStem)).filePath(QStringLiteral("before-restore_20250307_091507.sqlite"));
    // The group added after the backup is gone from the live books but still present in the copy
    // kept aside.
    EXPECT_NE(sqlite3Say(beforeRestore, QStringLiteral("SELECT count(*) FROM ledger_groups WHERE name = 'Later';")), "0");
    // Only this table is compared, because the restored file has gained a restore_backup audit row
    // that the saved copy lacks.
    const QString groups = QStringLiteral("SELECT * FROM ledger_groups ORDER BY id;");
    EXPECT_EQ(sqlite3Say(company.filePath(), groups), sqlite3Say(backupPath(kOpenStem, saved), groups));

    // Names from outside stay inside the backups folder.
    const std::shared_ptr<AppDatabase> again = reopen();
    // The fixture's guard belongs to the earlier connection, so this one is built on the database
    // just reopened.
    AccessGuard freshGuard(*again, [this] { return signedIn; });
    EXPECT_THROW(backups.restoreBackup(freshGuard, *again, QStringLiteral("../../company_1a2b3c4d.sqlite"), kOpenStem, reopen),
                 BackupRefusedException);
}

// The lookup copy beside the company file is made from the books: a restore gives the file other
// books, so the copy is built anew from them, even when it still looks like theirs.
TEST_F(BackupRepositoryTest, ARestoreBuildsTheLookupCopyAnewFromTheRestoredBooks) {
    // A real voucher inside the backup, to be found again in the rebuilt lookup copy at the end.
    company.db().vouchers().insert(
        VouchersCompanion::insert(VoucherType::journal, QStringLiteral("J-1"), QDateTime(QDate(2025, 3, 1), QTime(9, 0)), VoucherStatus::posted));
    const BackupInfo saved = backups.createBackup(guard, QStringLiteral("Al Noor"), kOpenStem);
    // A row only the lookup copy holds shows whether the copy in use is the one from before.
    EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(company.db(), VoucherType::journal, QStringLiteral("planted")));
    // No voucher in the books has the number "planted", so a lookup can find it only through this
    // row.
    company.db().customStatement(QStringLiteral("INSERT INTO lookup.voucher_key_index (id, voucher_type, number_key, status, is_reversal) "
                                                "VALUES (-1, 'journal', 'planted', 'posted', 0)"));
    // Confirms that lookups do answer from the planted row. Without that, not finding it after the
    // restore would prove nothing.
    ASSERT_TRUE(VoucherKeyIndex::isNumberTaken(company.db(), VoucherType::journal, QStringLiteral("planted")));

    const auto reopen = [&] { return std::shared_ptr<AppDatabase>(AppDatabase::forFile(folders(), kOpenStem)); };
    const std::shared_ptr<AppDatabase> db = backups.restoreBackup(guard, company.db(), saved.fileName, kOpenStem, reopen);
    EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("planted")));
    // An empty lookup copy would pass the check above, so this one shows that it was filled from
    // the books. The voucher was stored as "J-1" and is found as "j-1".
    EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-1")));
}

}  // namespace
