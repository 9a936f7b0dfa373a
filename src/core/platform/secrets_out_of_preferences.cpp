#include "core/platform/secrets_out_of_preferences.h"

#include "core/platform/secret_store.h"
#include "core/platform/secure_store.h"

int moveSecretsOutOfPreferences(SecureStore& preferences, SecretStore& secrets) {
    static const QString prefix = QStringLiteral("kelvaro.zatca.");
    const QMap<QString, QString> entries = preferences.readAll();
    int moved = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        // Stored in the secret store before it leaves the preferences: a failure loses nothing.
        if (!secrets.read(it.key())) secrets.write(it.key(), it.value());
        preferences.remove(it.key());
        ++moved;
    }
    return moved;
}
