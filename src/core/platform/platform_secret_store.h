#pragma once

#include "core/platform/encrypted_file_secret_store.h"
#include "core/platform/user_folders.h"

#include <memory>

// The secret store of this machine: the desktop keyring where a Secret Service answers, otherwise
// the encrypted file in the application-support folder, opened with the passphrase `prompt` asks for.
std::unique_ptr<SecretStore> openPlatformSecretStore(const UserFolders& folders,
                                                     EncryptedFileSecretStore::PassphrasePrompt prompt);
