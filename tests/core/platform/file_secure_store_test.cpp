/*
 * Checks a store that keeps string pairs in one file under the application support folder, working
 * in a temporary folder throughout. Persistence is shown by opening further stores on the same
 * folders, so a value must travel through the file to be seen again. Damage is simulated by
 * writing malformed JSON straight to the store's path.
 */
#include "core/platform/file_secure_store.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(FileSecureStore, KeepsValuesAcrossInstancesInAFileOnlyTheUserCanRead) {
    TempFolders temp;
    {
        FileSecureStore store(temp.folders());
        EXPECT_EQ(store.read(QStringLiteral("ui.locale")), std::nullopt);
        store.write(QStringLiteral("ui.locale"), QStringLiteral("ar"));
        store.write(QStringLiteral("ui.themeMode"), QStringLiteral("light"));
        // Writing a key twice replaces its value, so the map read back below has two entries, not
        // three.
        store.write(QStringLiteral("ui.locale"), QStringLiteral("en"));
    }
    FileSecureStore again(temp.folders());
    EXPECT_EQ(again.read(QStringLiteral("ui.locale")), QStringLiteral("en"));
    const QMap<QString, QString> expected{{QStringLiteral("ui.locale"), QStringLiteral("en")},
                                          {QStringLiteral("ui.themeMode"), QStringLiteral("light")}};
    EXPECT_EQ(again.readAll(), expected);

    again.remove(QStringLiteral("ui.locale"));
    // A new instance does the read, so the removal must have reached the file.
    EXPECT_EQ(FileSecureStore(temp.folders()).read(QStringLiteral("ui.locale")), std::nullopt);

    const QFile::Permissions permissions = QFile::permissions(again.filePath());
    EXPECT_EQ(permissions & (QFile::ReadOwner | QFile::WriteOwner), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Replaced atomically: no temporary file is left beside it.
    EXPECT_EQ(QDir(temp.folders().applicationSupport).entryList(QDir::Files).size(), 1);
}

TEST(FileSecureStore, ADamagedFileFailsReadsUntilAWriteReplacesIt) {
    TempFolders temp;
    FileSecureStore store(temp.folders());
    // Nothing has been written yet, and QFile::open creates a file but not its missing folder.
    QDir().mkpath(temp.folders().applicationSupport);
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    EXPECT_THROW(store.read(QStringLiteral("ui.locale")), std::runtime_error);
    store.write(QStringLiteral("ui.locale"), QStringLiteral("ar"));
    EXPECT_EQ(store.read(QStringLiteral("ui.locale")), QStringLiteral("ar"));
}
