/*
 * Builds the three folder paths, from Qt's standard locations or as fixed names under one root,
 * without creating them.
 */
#include "core/platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

// The application data path contains the organisation and application names, so set those first.
UserFolders UserFolders::fromStandardPaths() {
    return UserFolders{
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
    };
}

UserFolders UserFolders::underRoot(const QString& root) {
    const QDir dir(root);
    return UserFolders{dir.filePath("Documents"), dir.filePath("ApplicationSupport"), dir.filePath("Temp")};
}
