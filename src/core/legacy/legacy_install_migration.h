#pragma once

#include "core/platform/user_folders.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class SecureStore;

// A file or folder could not be moved, copied or deleted.
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Moves what an installation made under an earlier product name left on this machine to the
// places and names the program uses now: the registry, the backups folder, the per-user store
// file and the prefix of the store's keys. Company files keep their names and are not touched.
//
// Every move happens only where its source exists and its target does not (the registry also
// when the current one holds no company), so once everything has moved a start finds nothing to
// do. It runs before the registry is opened, so no connection of the program is open on what it
// moves. A file step that fails is logged and the next one runs: the move is a convenience, and a
// start must never be stopped by it.
class LegacyInstallMigration {
public:
    using DebugLog = std::function<void(const QString&)>;

    // The earlier product's application-identifier folder in the user's roaming folder.
    static constexpr auto kEarlierApplicationIdentifier = "sa.brimosa.desktop";

    // `roamingFolder` is the value of APPDATA, or none where it is not set; `log` receives the
    // sentence of every failed file step (by default the debug log).
    LegacyInstallMigration(UserFolders folders, SecureStore& store, std::optional<QString> roamingFolder,
                           DebugLog log = {});

    // Reads APPDATA from the environment.
    static std::optional<QString> roamingFolderFromEnvironment();

    // The whole migration: the file moves, then the key prefix (so the entries of a store file
    // copied by the first step are renamed too).
    void migrateLegacyInstall();

    void migrateLegacyInstallFiles(const QString& applicationSupportFolder, const QString& documentsFolder,
                                   const std::optional<QString>& earlierSettingsFolder);
    void migrateLegacySecureKeys();

    // Whether the registry file lists no company. A file that cannot be read counts as holding
    // one, so it is never deleted.
    static bool holdsNoCompany(const QString& registryFile);

private:
    // Runs one step; a file-system error is logged and absorbed, any other error passes through.
    void attempt(const std::function<void()>& step);

    UserFolders folders_;
    SecureStore& store_;
    std::optional<QString> roamingFolder_;
    DebugLog log_;
};
