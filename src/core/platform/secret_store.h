#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The per-user store of secrets (signing keys, certificate secrets, e-invoice chain tips), kept
// apart from the interface preferences, which are stored in the clear. Values are text under
// dotted keys. Calls are synchronous and fail by throwing: a SecretStoreException for the
// failures a user can act on, another error for the rest.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> read(const QString& key) = 0;
    // Replaces any earlier value of the key.
    virtual void write(const QString& key, const QString& value) = 0;
    // Removing an absent key is no error.
    virtual void remove(const QString& key) = 0;
};

enum class SecretStoreFailure {
    // The passphrase given does not open the encrypted file.
    wrongPassphrase,
    // The user was asked for the passphrase and gave none.
    locked,
    // The encrypted file is not one this program wrote, or was changed since.
    damaged,
    // The store could not be read or written (disk, permissions, the keyring service).
    unavailable,
};

// Why the secret store refused. The message is for logs and never holds a secret.
class SecretStoreException : public std::runtime_error {
public:
    SecretStoreException(SecretStoreFailure failure, const QString& message)
        : std::runtime_error(message.toStdString()), failure_(failure) {}
    SecretStoreFailure failure() const { return failure_; }

private:
    SecretStoreFailure failure_;
};
