/*
 * Carries the data of an earlier installation over to the current names: files first, then the
 * keys in the secure store. Each file step runs inside attempt, which logs a FileSystemError and
 * lets the next step go on, so the steps test what is on disk again instead of relying on the one
 * before. The registry is the one target that may be replaced, and only after a read-only SQLite
 * check has shown that it lists no company.
 */
#include "core/legacy/legacy_install_migration.h"

#include "core/platform/file_secure_store.h"
#include "core/platform/secure_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <utility>

namespace {

const QString kRegistryName = QStringLiteral("kelvaro_registry.sqlite");
// Earlier registries, the first found is the one moved.
const std::array<QString, 2> kEarlierRegistryNames = {QStringLiteral("brimosa_registry.sqlite"),
                                                       QStringLiteral("vostramine_registry.sqlite")};
const QString kBackupsFolder = QStringLiteral("Kelvaro Backups");
const QString kEarlierBackupsFolder = QStringLiteral("Brimosa Backups");
// The dot belongs to the prefix, so a key that merely begins with the same word is not taken for
// an earlier one.
const QString kEarlierKeyPrefix = QStringLiteral("brimosa.");
const QString kKeyPrefix = QStringLiteral("kelvaro.");

// True for a folder as well as a file, so a folder standing at a target's path also blocks the
// move.
bool exists(const QString& path) { return QFileInfo::exists(path); }

// A missing file counts as a failure here, so callers test with exists first.
void removeFile(const QString& path) {
    QFile file(path);
    if (!file.remove()) {
        throw FileSystemError(QStringLiteral("cannot delete %1: %2").arg(path, file.errorString()).toStdString());
    }
}

// QFile::rename refuses a target that already exists, so a move never overwrites a file; that case
// ends in the exception.
void renameFile(const QString& from, const QString& to) {
    QFile file(from);
    if (!file.rename(to)) {
        throw FileSystemError(
            QStringLiteral("cannot move %1 to %2: %3").arg(from, to, file.errorString()).toStdString());
    }
}

// One read-only connection that is closed however the check ends.
class ReadOnlyConnection {
public:
    // Read-only mode does not create a missing file. SQLite may hand out a connection even when
    // opening fails, so the destructor closes db_ whatever ok_ says; closing a null handle does
    // nothing.
    explicit ReadOnlyConnection(const QString& path) {
        ok_ = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(db_); }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

    // Whether the query gives a row; none when SQLite reports an error.
    std::optional<bool> hasRow(const char* sql) const {
        if (!ok_) return std::nullopt;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        // One step is enough, because only the presence of a row matters and its columns are not
        // read.
        const int step = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (step == SQLITE_ROW) return true;
        if (step == SQLITE_DONE) return false;
        // Any other result, such as a locked or damaged database, is neither yes nor no.
        return std::nullopt;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

}  // namespace

// The store is held by reference and must outlive this object. An empty log function is replaced
// here because attempt calls log_ without testing it.
LegacyInstallMigration::LegacyInstallMigration(UserFolders folders, SecureStore& store,
                                               std::optional<QString> roamingFolder, DebugLog log)
    : folders_(std::move(folders)), store_(store), roamingFolder_(std::move(roamingFolder)), log_(std::move(log)) {
    if (!log_) log_ = [](const QString& line) { qDebug().noquote() << line; };
}

std::optional<QString> LegacyInstallMigration::roamingFolderFromEnvironment() {
    if (!qEnvironmentVariableIsSet("APPDATA")) return std::nullopt;
    return qEnvironmentVariable("APPDATA");
}

void LegacyInstallMigration::migrateLegacyInstall() {
    std::optional<QString> earlierSettings;
    // Without a roaming folder only the copy of the store file is left out; the registry, the
    // backups folder and the keys are still handled.
    if (roamingFolder_) {
        earlierSettings = QDir(*roamingFolder_)
                              .filePath(QLatin1String(kEarlierApplicationIdentifier) + QStringLiteral("/Brimosa"));
    }
    migrateLegacyInstallFiles(folders_.applicationSupport, folders_.documents, earlierSettings);
    migrateLegacySecureKeys();
}

void LegacyInstallMigration::migrateLegacyInstallFiles(const QString& applicationSupportFolder,
                                                       const QString& documentsFolder,
                                                       const std::optional<QString>& earlierSettingsFolder) {
    const QDir documents(documentsFolder);
    const QString registry = documents.filePath(kRegistryName);

    std::optional<QString> earlierRegistry;
    for (const QString& name : kEarlierRegistryNames) {
        if (exists(documents.filePath(name))) {
            earlierRegistry = documents.filePath(name);
            break;
        }
    }

    if (earlierRegistry) {
        // A current registry without companies is what a first start of the renamed program
        // leaves behind; the earlier one, which lists the user's companies, takes its place.
        if (exists(registry) && holdsNoCompany(registry)) {
            // The side files go before the database. If one cannot be deleted, the exception ends
            // the step with the registry still in place, and the check below then leaves the
            // earlier registry where it is.
            attempt([&] {
                for (const QString& suffix : {QStringLiteral("-shm"), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
                    if (exists(registry + suffix)) removeFile(registry + suffix);
                }
                if (exists(registry)) removeFile(registry);
            });
        }
        // Asked again because the deletion above may have failed or may not have been called for.
        if (!exists(registry)) {
            // The journal files go with the database, or its last writes would be lost.
            for (const QString& suffix :
                 {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                attempt([&] {
                    // The empty suffix stands for the database itself. A side file that does not
                    // exist is passed over, since renameFile would report it as an error.
                    if (exists(*earlierRegistry + suffix)) renameFile(*earlierRegistry + suffix, registry + suffix);
                });
            }
        }
    }

    attempt([&] {
        const QString from = documents.filePath(kEarlierBackupsFolder);
        const QString to = documents.filePath(kBackupsFolder);
        // The rename comes last in the condition, so it is tried only when the source is a folder
        // and the target name is free; otherwise the step ends quietly.
        if (QFileInfo(from).isDir() && !exists(to) && !QDir(documentsFolder).rename(kEarlierBackupsFolder, kBackupsFolder)) {
            throw FileSystemError(QStringLiteral("cannot move the folder %1 to %2").arg(from, to).toStdString());
        }
    });

    if (earlierSettingsFolder) {
        attempt([&] {
            const QString from = QDir(*earlierSettingsFolder).filePath(FileSecureStore::dataFileName());
            const QString to = QDir(applicationSupportFolder).filePath(FileSecureStore::dataFileName());
            // Leaves only this step. An existing target is kept, so a later start does not copy
            // the old file over entries written since.
            if (!exists(from) || exists(to)) return;
            if (!QDir().mkpath(applicationSupportFolder)) {
                throw FileSystemError(QStringLiteral("cannot create %1").arg(applicationSupportFolder).toStdString());
            }
            QFile source(from);
            // A copy, unlike the other steps: the earlier program's own file stays where it was.
            if (!source.copy(to)) {
                throw FileSystemError(
                    QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, source.errorString()).toStdString());
            }
            // The store's file is the user's alone, whatever the earlier program left it as.
            QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
    }
}

// Walks a snapshot, so writing and removing in the store does not disturb the loop. It runs
// outside attempt, so an exception from the store reaches the caller.
void LegacyInstallMigration::migrateLegacySecureKeys() {
    const QMap<QString, QString> snapshot = store_.readAll();
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        if (!it.key().startsWith(kEarlierKeyPrefix)) continue;
        const QString newKey = kKeyPrefix + it.key().mid(kEarlierKeyPrefix.size());
        // A value already stored under the new name was written by this program and wins.
        if (!snapshot.contains(newKey)) store_.write(newKey, it.value());
        // Removed only after the write, so an interruption between the two leaves the value under
        // both names rather than none. The old entry also goes when the new name already had a
        // value.
        store_.remove(it.key());
    }
}

bool LegacyInstallMigration::holdsNoCompany(const QString& registryFile) {
    // Closed on return, before the caller deletes the file; Windows would refuse to delete it
    // while it is open.
    const ReadOnlyConnection connection(registryFile);
    const std::optional<bool> hasTable =
        connection.hasRow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'companies'");
    if (!hasTable) return false;
    // A database without the table, such as a file of zero bytes, which SQLite reads as an empty
    // database, lists no company.
    if (!*hasTable) return true;
    // Asked only once the table is known to exist, since a query on a missing table fails and
    // would look like an unreadable file.
    const std::optional<bool> hasCompany = connection.hasRow("SELECT 1 FROM companies LIMIT 1");
    if (!hasCompany) return false;
    return !*hasCompany;
}

// A throw ends the step at that point; what it had already done is not undone.
void LegacyInstallMigration::attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (const FileSystemError& error) {
        log_(QStringLiteral("Could not move data from the previous product name: ") + QString::fromUtf8(error.what()));
    }
}
