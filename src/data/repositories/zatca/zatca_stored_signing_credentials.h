#pragma once

#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_signing_credentials.h"

#include <cstdint>

// The signing credentials of one company as its onboarding record holds them. The record is read
// afresh at every call, so an onboarding finished or removed meanwhile counts at once; until the
// record reaches the onboarded stage with a production certificate there are none.
class ZatcaStoredSigningCredentials : public ZatcaSigningCredentials {
public:
    ZatcaStoredSigningCredentials(ZatcaCredentialStore& store, std::int64_t companyId) : store_(store), companyId_(companyId) {}

    std::optional<ZatcaSigner> signer() override;
    std::optional<ZatcaCsid> productionCsid() override;

    // The signer of a record that holds its production certificate: that certificate, the
    // record's key and its environment.
    static ZatcaSigner signerOf(const ZatcaOnboardingRecord& record);

private:
    std::optional<ZatcaOnboardingRecord> onboarded();

    ZatcaCredentialStore& store_;
    std::int64_t companyId_;
};
