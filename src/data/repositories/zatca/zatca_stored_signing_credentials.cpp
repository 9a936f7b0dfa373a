/*
 * Each call reads the company's onboarding record from the store and passes it through
 * `onboarded()`, the one gate that both `signer()` and `productionCsid()` share.
 */
#include "data/repositories/zatca/zatca_stored_signing_credentials.h"

std::optional<ZatcaOnboardingRecord> ZatcaStoredSigningCredentials::onboarded() {
    std::optional<ZatcaOnboardingRecord> record = store_.read(companyId_);
    // The compliance certificate only ever signs the sample documents of onboarding.
    if (!record || record->stage != ZatcaOnboardingStage::onboarded || !record->productionCsid) return std::nullopt;
    return record;
}

std::optional<ZatcaSigner> ZatcaStoredSigningCredentials::signer() {
    const std::optional<ZatcaOnboardingRecord> record = onboarded();
    if (!record) return std::nullopt;
    return signerOf(*record);
}

ZatcaSigner ZatcaStoredSigningCredentials::signerOf(const ZatcaOnboardingRecord& record) {
    // `value()` throws when the record has no production certificate. `signer()` gets here after
    // `onboarded()` has ruled that out; another caller must make sure of it first.
    return ZatcaSigner(record.productionCsid.value().certificateBase64(), record.privateKeyPem, record.environment);
}

std::optional<ZatcaCsid> ZatcaStoredSigningCredentials::productionCsid() {
    const std::optional<ZatcaOnboardingRecord> record = onboarded();
    if (!record) return std::nullopt;
    return record->productionCsid;
}
