#include "core/platform/platform_secret_store.h"
#include "core/platform/secret_service_store.h"
#include "support/temp_folders.h"

#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

// Runs only under tests/support/with_secret_service.sh (ctest's kelvaro_secret_service), which
// starts a D-Bus session of its own with gnome-keyring-daemon unlocked by a test password and sets
// KELVARO_EXPECT_SECRET_SERVICE: the user's own keyring is never touched, and a test keyring that
// fails to answer there is a failure, not a skip.
TEST(SecretServiceStore, KeepsReplacesAndRemovesEntriesInTheKeyring) {
    if (!qEnvironmentVariableIsSet("KELVARO_EXPECT_SECRET_SERVICE"))
        GTEST_SKIP() << "The keyring test runs in its own D-Bus session: ctest -R kelvaro_secret_service";
    ASSERT_TRUE(SecretServiceStore::answers()) << "the test keyring was started but no Secret Service answers";
    SecretServiceStore store;
    const QString key = QStringLiteral("kelvaro.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString other = key + QStringLiteral(".other");
    EXPECT_EQ(store.read(key), std::nullopt);
    store.write(key, QStringLiteral("first ١٢٣"));
    store.write(other, QStringLiteral("kept"));
    EXPECT_EQ(store.read(key), QStringLiteral("first ١٢٣"));
    store.write(key, QStringLiteral("second"));
    EXPECT_EQ(store.read(key), QStringLiteral("second"));
    // A second handle sees the same keyring.
    EXPECT_EQ(SecretServiceStore().read(key), QStringLiteral("second"));
    store.remove(key);
    store.remove(key);  // absent: no error
    EXPECT_EQ(store.read(key), std::nullopt);
    EXPECT_EQ(store.read(other), QStringLiteral("kept"));
    store.remove(other);

    // Where a keyring answers, the program keeps its secrets there and writes no file of its own.
    TempFolders temp;
    const auto platform = openPlatformSecretStore(temp.folders(), [](bool) -> std::optional<QString> {
        ADD_FAILURE() << "a passphrase was asked for although a keyring answers";
        return std::nullopt;
    });
    EXPECT_NE(dynamic_cast<SecretServiceStore*>(platform.get()), nullptr);
    platform->write(key, QStringLiteral("via the platform"));
    EXPECT_EQ(store.read(key), QStringLiteral("via the platform"));
    platform->remove(key);
    EXPECT_FALSE(QFileInfo::exists(temp.folders().applicationSupport));
}
