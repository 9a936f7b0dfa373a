#pragma once

#include "core/platform/secret_store.h"

// Secrets in the desktop's keyring through the Secret Service (gnome-keyring, KWallet and the
// like), one item per key in the default collection, found by the attribute "key".
class SecretServiceStore : public SecretStore {
public:
    // Whether a Secret Service answers on the session bus. Never fails.
    static bool answers();

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
};
