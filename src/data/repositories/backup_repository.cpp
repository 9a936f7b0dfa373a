/*
 * Copies company database files aside, lists the copies and puts a chosen file in place of a live
 * one. Both kinds of restore keep one order: permission, refusal of a source that is the live file
 * itself, checks of the source, a copy of the present books, then the replacement through a side
 * file and a rename. Restoring the open year also closes it just before the replacement and
 * reopens it afterwards, even when the replacement failed, so that the caller gets a connection
 * back. A backup or restore that succeeds is recorded in the audit log.
 */
#include "data/repositories/backup_repository.h"

#include "data/db/app_database.h"
#include "core/platform/portable_file_name.h"
#include "data/db/sql/system_errors.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/voucher_lookup_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const QString kBackupsFolderName = QStringLiteral("Kelvaro Backups");
const QString kExtension = QStringLiteral(".sqlite");

// Windows needs the wide form: a narrow string would be read in the active code page, which spoils
// names outside it.
std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

// A connection of its own, closed whatever happens.
class RawConnection {
public:
    // Keeps an open error in code_ instead of throwing: SQLite may hand out a handle even when
    // opening fails, and the destructor that closes it would not run after a throwing constructor.
    // The zero timeout reports a lock at once, so a caller that wants to wait sets its own.
    RawConnection(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) code_ = rc;
        if (db_) sqlite3_busy_timeout(db_, 0);
    }
    ~RawConnection() { sqlite3_close_v2(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* get() const { return db_; }
    int openCode() const { return code_; }
    QString error() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory"); }
    // SQLite's failure on this connection with its code, so that a full disk is told as one.
    SqliteSystemException failure(int code) const {
        return SqliteSystemException(code, error(), db_ ? sqlite3_system_errno(db_) : 0);
    }

    // Runs a statement and collects the first column of every row as text; gives SQLite's code.
    int column(const char* sql, std::vector<QString>& out) const {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out.push_back(text ? QString::fromUtf8(text) : QString());
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    sqlite3* db_ = nullptr;
    int code_ = SQLITE_OK;
};

// The low byte is the primary code: an extended one such as 517 (SQLITE_BUSY_SNAPSHOT) gives 517 &
// 0xff = 5, which is SQLITE_BUSY.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The checks every source of a restore passes before anything is touched; the first failing one
// decides.
void refuseUnlessCompanyFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw BackupRefusedException(BackupRefusal::missing);
    // SQLite takes an empty file for an empty database; a company file always has its header.
    {
        QFile file(path);
        // The header is 15 characters and a closing zero byte, hence 16. A shorter file yields
        // fewer bytes and so compares unequal.
        if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3", 16)) {
            throw BackupRefusedException(BackupRefusal::notADatabase);
        }
    }
    const RawConnection source(path, SQLITE_OPEN_READONLY);
    if (source.openCode() != SQLITE_OK) {
        throw BackupRefusedException(isBusy(source.openCode()) ? BackupRefusal::inUse : BackupRefusal::notADatabase);
    }
    const auto checked = [](int rc) {
        if (rc == SQLITE_OK) return;
        throw BackupRefusedException(isBusy(rc) ? BackupRefusal::inUse : BackupRefusal::notADatabase);
    };
    std::vector<QString> rows;
    checked(source.column("PRAGMA quick_check", rows));
    // An intact database answers with the single row "ok"; otherwise the rows describe what is
    // damaged.
    if (rows != std::vector<QString>{QStringLiteral("ok")}) throw BackupRefusedException(BackupRefusal::notADatabase);
    rows.clear();
    checked(source.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                          "('vouchers', 'voucher_entries', 'ledgers', 'ledger_groups', 'operators')",
                          rows));
    // Table names are unique within a database, so five rows mean that all five tables exist, and
    // four that one is missing.
    if (rows.size() != 5) throw BackupRefusedException(BackupRefusal::notACompanyFile);
    rows.clear();
    checked(source.column("PRAGMA user_version", rows));
    // A version equal to the highest known one passes, and so does a lower one; only a greater
    // number is refused.
    if (rows.size() != 1 || rows[0].toInt() > BackupRepository::kHighestSchemaVersion) {
        throw BackupRefusedException(BackupRefusal::fromNewerVersion);
    }
}

// Copies the database at `from` into a new file at `to` through SQLite's backup interface, so a
// source in write-ahead-log mode is read with its log; the copy is left in rollback-journal mode,
// one file on its own. A failed copy leaves no file at `to`.
void sqliteCopy(const QString& from, const QString& to) {
    QFile::remove(to);
    try {
        const RawConnection source(from, SQLITE_OPEN_READONLY);
        if (source.openCode() != SQLITE_OK) throw source.failure(source.openCode());
        // The source may be in use by another connection, so this one waits up to five seconds for
        // a lock instead of failing at once.
        sqlite3_busy_timeout(source.get(), 5000);
        const RawConnection target(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (target.openCode() != SQLITE_OK) throw target.failure(target.openCode());
        sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
        if (!backup) throw target.failure(sqlite3_extended_errcode(target.get()));
        int rc = SQLITE_OK;
        // Steps of a few thousand pages keep the memory flat for a file of any size.
        do {
            // Each step copies up to 4096 pages, which is 16 MiB at a page size of 4 KiB. OK means
            // that pages remain, busy or locked that the step is tried again after a pause; DONE
            // or another error ends the loop.
            rc = sqlite3_backup_step(backup, 4096);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) throw target.failure(rc);
        std::vector<QString> ignored;
        // The copied header carries the source's write-ahead-log mode with it, so the mode has to
        // be switched on the copy itself.
        if (const int code = target.column("PRAGMA journal_mode = DELETE", ignored); code != SQLITE_OK) throw target.failure(code);
    } catch (...) {
        // Both connections are closed by now, as unwinding destroys them before the handler runs;
        // Windows would not delete a file still held open by them.
        QFile::remove(to);
        throw;
    }
}

void removeCompanions(const QString& path) {
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

// Canonical paths resolve links and dots, so two spellings of one file match. An absent file has
// an empty canonical path, and the first test keeps two absent files from counting as the same.
bool samePath(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

Json textOrNull(const QString& text) { return text.isEmpty() ? Json(nullptr) : JsonText::text(text); }

}  // namespace

QString backupRefusalName(BackupRefusal refusal) {
    switch (refusal) {
    case BackupRefusal::missing: return QStringLiteral("missing");
    case BackupRefusal::notADatabase: return QStringLiteral("notADatabase");
    case BackupRefusal::notACompanyFile: return QStringLiteral("notACompanyFile");
    case BackupRefusal::fromNewerVersion: return QStringLiteral("fromNewerVersion");
    case BackupRefusal::inUse: return QStringLiteral("inUse");
    }
    return {};
}

BackupRefusedException::BackupRefusedException(BackupRefusal refusal)
    : std::runtime_error(("This file cannot be restored: " + backupRefusalName(refusal)).toStdString()), refusal_(refusal) {}

// Carries the reopened database to the caller, whose earlier connection was closed for the restore
// and who gets no return value when this is thrown.
RestoreFailedException::RestoreFailedException(std::shared_ptr<AppDatabase> database, const QString& error)
    : std::runtime_error(("The restore did not complete and the books are unchanged: " + error).toStdString()),
      database_(std::move(database)) {}

BackupRepository::BackupRepository(UserFolders folders, Clock clock) : folders_(std::move(folders)), clock_(std::move(clock)) {}

// The live path and the backups folder are both built through this test, so a refused stem touches
// no file. The message quotes at most 64 characters of it.
QString BackupRepository::checkedStem(const QString& stem) const {
    if (!AppDatabase::isCompanyFileName(stem)) {
        throw std::invalid_argument(QStringLiteral("Not a company file name: %1").arg(stem.left(64)).toStdString());
    }
    return stem;
}

QString BackupRepository::liveFilePath(const QString& stem) const {
    return QDir(folders_.documents).filePath(checkedStem(stem) + kExtension);
}

QString BackupRepository::backupsFolder(const QString& stem) const {
    const QString folder = QDir(folders_.documents).filePath(kBackupsFolderName + u'/' + checkedStem(stem));
    if (!QDir().mkpath(folder)) throw FolderNotWritableException(folder);
    return folder;
}

QString BackupRepository::safeLabel(const QString& label) { return portableFileName(label, QStringLiteral("backup")); }

QString BackupRepository::copyAside(const QString& livePath, const QString& stem, const QString& label) const {
    const QDir folder(backupsFolder(stem));
    const QString base = label + u'_' + clock_().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = base + kExtension;
    // The time in the name goes down to seconds only, so further copies within the same second are
    // numbered: x.sqlite, then x_2.sqlite, then x_3.sqlite.
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n) name = base + u'_' + QString::number(n) + kExtension;
    // The copy is made under a name no listing shows, then given its own, so a copy cut short
    // never passes for a backup.
    const QString partial = folder.filePath(name + QStringLiteral(".partial"));
    sqliteCopy(livePath, partial);
    std::filesystem::rename(fsPath(partial), fsPath(folder.filePath(name)));
    return name;
}

BackupInfo BackupRepository::createBackup(const AccessGuard& guard, const QString& label, const QString& stem) const {
    guard.require(OperatorPermissions::canManageCompanySettings, GuardedAction::backUpBooks);
    const QString live = liveFilePath(stem);
    if (!QFileInfo(live).isFile()) throw BackupRefusedException(BackupRefusal::missing);
    const QString name = copyAside(live, stem, safeLabel(label));
    // Recorded only once the copy stands under its final name, so a failed backup leaves no entry
    // claiming one.
    guard.record(QStringLiteral("backup"), 0, QStringLiteral("create_backup"),
                 Json::object({{"file", JsonText::text(stem)}, {"backup", JsonText::text(name)}}));
    const QFileInfo info(QDir(backupsFolder(stem)).filePath(name));
    return {name, info.lastModified(), info.size()};
}

std::vector<BackupInfo> BackupRepository::listBackups(const QString& stem) const {
    const QDir folder(backupsFolder(stem));
    std::vector<BackupInfo> out;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)) {
        if (!info.fileName().endsWith(kExtension, Qt::CaseSensitive)) continue;
        out.push_back({info.fileName(), info.lastModified(), info.size()});
    }
    // Newest first; copies with equal times keep the folder's name order.
    std::stable_sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) { return a.lastModified > b.lastModified; });
    return out;
}

void BackupRepository::replaceLiveFile(const QString& sourcePath, const QString& livePath) const {
    // The whole copy is made beside the live file first. If it fails, the live file and its
    // companions are still untouched, and the later rename stays within one folder.
    const QString restoring = livePath + QStringLiteral(".restoring");
    sqliteCopy(sourcePath, restoring);
    // A log left beside the old file would be read into the new one on its next opening; the
    // lookup copy beside it was made from the books being replaced, and is built anew from the
    // restored ones.
    removeCompanions(livePath);
    VoucherLookupStore::removeFile(AppDatabase::lookupFilePath(livePath));
    std::filesystem::rename(fsPath(restoring), fsPath(livePath));
}

std::shared_ptr<AppDatabase> BackupRepository::restoreFromPath(const AccessGuard& guard, AppDatabase& openYear,
                                                               const QString& stem, const Reopen& reopen,
                                                               const QString& sourcePath) const {
    guard.require(OperatorPermissions::canManageCompanySettings, GuardedAction::restoreBackup);
    const std::optional<std::int64_t> operatorId = guard.signedInOperatorId();
    // Settled before the books are closed: the audit row at the end needs the operator's id, and
    // without one no file has been touched yet.
    if (!operatorId) throw std::logic_error("A restore needs a signed-in operator");
    const QString live = liveFilePath(stem);
    if (samePath(sourcePath, live)) throw BackupRefusedException(BackupRefusal::inUse);
    refuseUnlessCompanyFile(sourcePath);
    const bool hadLiveFile = QFileInfo(live).isFile();
    // Taken while the year is still open, so a failure here throws with the caller's connection
    // intact and no replacement begun. An empty name means that there was no live file, and is
    // logged as null.
    const QString before = hadLiveFile ? copyAside(live, stem, QStringLiteral("before-restore")) : QString();

    // From here the caller's connection is gone, so a failed replacement is kept as text and
    // thrown only after the books have been reopened.
    openYear.close();
    QString failure;
    try {
        replaceLiveFile(sourcePath, live);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    std::shared_ptr<AppDatabase> reopened = reopen();
    if (!failure.isEmpty()) throw RestoreFailedException(reopened, failure);

    // Logged through the reopened database, so the row joins the audit chain of the restored
    // books, not of those just replaced.
    AuditComplianceRepository(*reopened, clock_)
        .logAction(QStringLiteral("restore_backup"),
                   Json::object({{"file", JsonText::text(stem)},
                                 {"restoredFrom", JsonText::text(QFileInfo(sourcePath).fileName())},
                                 {"booksBeforeRestore", textOrNull(before)}}),
                   0, QStringLiteral("backup"), *operatorId);
    return reopened;
}

std::shared_ptr<AppDatabase> BackupRepository::restoreBackup(const AccessGuard& guard, AppDatabase& openYear,
                                                             const QString& backupFileName, const QString& stem,
                                                             const Reopen& reopen) const {
    // Only a plain name of the stem's own folder: no separators, no way up.
    if (backupFileName.isEmpty() || backupFileName.contains(u'/') || backupFileName.contains(u'\\') ||
        backupFileName.startsWith(u'.') || !backupFileName.endsWith(kExtension)) {
        throw BackupRefusedException(BackupRefusal::missing);
    }
    return restoreFromPath(guard, openYear, stem, reopen, QDir(backupsFolder(stem)).filePath(backupFileName));
}

void BackupRepository::restoreClosedYear(const AccessGuard& guard, const AppDatabase& openYear, const QString& stem,
                                         const QString& sourcePath) const {
    guard.require(OperatorPermissions::canManageCompanySettings, GuardedAction::restoreClosedYear);
    const QString live = liveFilePath(stem);
    // The open year is replaced only through a restore that closes it first.
    if (samePath(live, openYear.filePath()) || samePath(sourcePath, live) ||
        samePath(sourcePath, openYear.filePath())) {
        throw BackupRefusedException(BackupRefusal::inUse);
    }
    refuseUnlessCompanyFile(sourcePath);
    const QString before = QFileInfo(live).isFile() ? copyAside(live, stem, QStringLiteral("before-restore")) : QString();
    // Nothing is closed or reopened around this, as the file is not the open year. A failure goes
    // straight to the caller, before the restore is recorded.
    replaceLiveFile(sourcePath, live);
    guard.record(QStringLiteral("backup"), 0, QStringLiteral("restore_closed_year"),
                 Json::object({{"file", JsonText::text(stem)},
                               {"restoredFrom", JsonText::text(QFileInfo(sourcePath).fileName())},
                               {"fileBeforeRestore", textOrNull(before)}}));
}

void BackupRepository::deleteCompanyFile(const QString& stem) const {
    const QString live = liveFilePath(stem);
    // A log or journal left behind would be read into the next file that takes this name, and the
    // lookup side file belongs to the company file: all of them go with it, the company file last.
    QStringList files;
    // Yields eight paths in this order: the lookup file's three companions, the lookup file, the
    // company file's three companions, the company file.
    for (const QString& base : {AppDatabase::lookupFilePath(live), live}) {
        for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
            files << base + suffix;
        }
    }
    for (const QString& file : files) {
        // Absent files are skipped. The first failure ends the loop, so the company file is then
        // still there and the deletion can be tried again.
        if (QFileInfo(file).isFile() && !QFile::remove(file)) throw std::runtime_error("The company file could not be deleted");
    }
}
