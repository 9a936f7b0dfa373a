/*
 * Stores each secret as a keyring entry found by its "key" attribute, through libsecret's blocking
 * calls, so a call may wait on the keyring service. Nothing is cached here. Errors come back
 * through a GError, which throwIfFailed turns into a SecretStoreException.
 */
#include "core/platform/secret_service_store.h"

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

const SecretSchema* schema() {
    // Static because callers get a pointer to it. Lookups match the schema name as well as "key",
    // so changing either would hide entries already stored. The null name ends the attribute list.
    static const SecretSchema value = {
        "org.kelvaro.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// Turns a GLib error into the store's failure, freeing it.
void throwIfFailed(GError* error, const char* what) {
    if (!error) return;
    // The text is copied first, since g_error_free releases it.
    const QString message = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(error->message));
    g_error_free(error);
    throw SecretStoreException(SecretStoreFailure::unavailable, message);
}

}  // namespace

bool SecretServiceStore::answers() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    // An error here only means that no keyring is available, so it is freed and not reported.
    if (error) g_error_free(error);
    if (!service) return false;
    g_object_unref(service);
    return true;
}

std::optional<QString> SecretServiceStore::read(const QString& key) {
    GError* error = nullptr;
    const QByteArray name = key.toUtf8();
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", name.constData(), nullptr);
    throwIfFailed(error, "The keyring could not be read");
    // Null without an error means there is no such entry.
    if (!value) return std::nullopt;
    QString text = QString::fromUtf8(value);
    secret_password_free(value);  // wipes the copy libsecret made
    return text;
}

void SecretServiceStore::write(const QString& key, const QString& value) {
    GError* error = nullptr;
    const QByteArray name = key.toUtf8();
    QByteArray secret = value.toUtf8();
    const QByteArray label = QByteArrayLiteral("Kelvaro: ") + name;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr, &error,
                               "key", name.constData(), nullptr);
    // Cleared before the error check, which may throw.
    secret.fill('\0');
    throwIfFailed(error, "The keyring could not be written");
}

void SecretServiceStore::remove(const QString& key) {
    GError* error = nullptr;
    const QByteArray name = key.toUtf8();
    // The returned flag is not used: false without an error means nothing matched, so removing an
    // absent key succeeds.
    secret_password_clear_sync(schema(), nullptr, &error, "key", name.constData(), nullptr);
    throwIfFailed(error, "The keyring entry could not be removed");
}
