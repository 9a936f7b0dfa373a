#pragma once

#include "core/platform/clock.h"
#include "core/platform/user_folders.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class AccessGuard;
class AppDatabase;

// One backup file: its name without folder, when the file system last saw it change, its size.
struct BackupInfo {
    QString fileName;
    QDateTime lastModified;
    std::int64_t sizeBytes = 0;

    bool operator==(const BackupInfo&) const = default;
};

// Why a file cannot be taken as a company file. `inUse` covers a file that another connection
// holds locked and the live file of the very year being restored.
enum class BackupRefusal { missing, notADatabase, notACompanyFile, fromNewerVersion, inUse };

QString backupRefusalName(BackupRefusal refusal);

class BackupRefusedException : public std::runtime_error {
public:
    explicit BackupRefusedException(BackupRefusal refusal);
    BackupRefusal refusal() const { return refusal_; }

private:
    BackupRefusal refusal_;
};

// A restore into the open year whose copy failed after the open database had been closed: the
// year's file is as it was, and `database` is the connection reopened over it.
class RestoreFailedException : public std::runtime_error {
public:
    RestoreFailedException(std::shared_ptr<AppDatabase> database, const QString& error);
    const std::shared_ptr<AppDatabase>& database() const { return database_; }

private:
    std::shared_ptr<AppDatabase> database_;
};

// Copies of whole company files. Every copy goes through SQLite's online backup, so pages still
// in a write-ahead log are included and a copy taken while the books are open is consistent; each
// copy is left as one self-contained file that any SQLite reader opens on its own.
//
// A file is named by its stem (the company file name without ".sqlite"); only the program's own
// company file names are accepted, and backup names are plain names inside the stem's backups
// folder, so no outside text can lead a copy elsewhere. A restore checks the source completely
// before it touches anything and replaces the live file only by renaming a finished copy over it.
class BackupRepository {
public:
    static constexpr int kHighestSchemaVersion = 35;

    explicit BackupRepository(UserFolders folders, Clock clock = systemClock());

    // "Kelvaro Backups/<stem>" in the documents folder, created when missing.
    QString backupsFolder(const QString& stem) const;
    QString liveFilePath(const QString& stem) const;

    BackupInfo createBackup(const AccessGuard& guard, const QString& label, const QString& stem) const;
    // Newest first; only regular files ending in ".sqlite".
    std::vector<BackupInfo> listBackups(const QString& stem) const;

    using Reopen = std::function<std::shared_ptr<AppDatabase>()>;
    // Replaces the open year's file. `openYear` is the database the guard watches over; it is
    // closed before the file is replaced and must not be used afterwards: the returned database
    // (or the one a RestoreFailedException carries) takes its place.
    std::shared_ptr<AppDatabase> restoreFromPath(const AccessGuard& guard, AppDatabase& openYear, const QString& stem,
                                                 const Reopen& reopen, const QString& sourcePath) const;
    std::shared_ptr<AppDatabase> restoreBackup(const AccessGuard& guard, AppDatabase& openYear, const QString& backupFileName,
                                               const QString& stem, const Reopen& reopen) const;
    // Replaces the file of a closed year, which must not be `openYear`, the guard's database.
    void restoreClosedYear(const AccessGuard& guard, const AppDatabase& openYear, const QString& stem,
                           const QString& sourcePath) const;
    // Removes the live file of the stem, if any; no permission, no audit row.
    void deleteCompanyFile(const QString& stem) const;

    // The label as a file name holds it on every platform, in whatever script it is written;
    // "backup" when nothing is left.
    static QString safeLabel(const QString& label);

private:
    QString checkedStem(const QString& stem) const;
    QString copyAside(const QString& livePath, const QString& stem, const QString& label) const;
    void replaceLiveFile(const QString& sourcePath, const QString& livePath) const;

    UserFolders folders_;
    Clock clock_;
};
