/*
 * Chooses the store when called: if a keyring answers, the prompt is dropped unused, otherwise it
 * passes to the file store, which asks only when it needs a key.
 */
#include "core/platform/platform_secret_store.h"

#include "core/platform/secret_service_store.h"

#include <QDir>

std::unique_ptr<SecretStore> openPlatformSecretStore(const UserFolders& folders,
                                                     EncryptedFileSecretStore::PassphrasePrompt prompt) {
    if (SecretServiceStore::answers()) return std::make_unique<SecretServiceStore>();
    return std::make_unique<EncryptedFileSecretStore>(
        QDir(folders.applicationSupport).filePath(EncryptedFileSecretStore::fileName()), std::move(prompt));
}
