/*
 * Converts onboarding records to and from JSON text for the secret store, wiping the intermediate
 * UTF-8 buffer in both directions.
 */
#include "data/repositories/zatca/zatca_credential_store.h"

#include "data/repositories/zatca/zatca_format_error.h"

#include <openssl/crypto.h>

QString SecureZatcaCredentialStore::key(std::int64_t companyId) {
    return QStringLiteral("kelvaro.zatca.company.") + QString::number(companyId);
}

std::optional<ZatcaOnboardingRecord> SecureZatcaCredentialStore::read(std::int64_t companyId) {
    const std::optional<QString> stored = store_.read(key(companyId));
    if (!stored) return std::nullopt;
    std::string text = stored->toStdString();
    const auto json = nlohmann::json::parse(text, nullptr, false);
    // Wiped after parsing, which has copied what it needs, and before the check below, so the
    // failure path leaves no text in this buffer either.
    OPENSSL_cleanse(text.data(), text.size());
    if (json.is_discarded()) throw ZatcaFormatError(QStringLiteral("The ZATCA onboarding record is not JSON"));
    return ZatcaOnboardingRecord::fromJson(json);
}

void SecureZatcaCredentialStore::write(std::int64_t companyId, const ZatcaOnboardingRecord& record) {
    std::string text = record.toJson().dump();
    const QString value = QString::fromStdString(text);
    // The store takes the QString, so the buffer can be cleared before the write, which may throw.
    OPENSSL_cleanse(text.data(), text.size());
    store_.write(key(companyId), value);
}

void SecureZatcaCredentialStore::remove(std::int64_t companyId) { store_.remove(key(companyId)); }
