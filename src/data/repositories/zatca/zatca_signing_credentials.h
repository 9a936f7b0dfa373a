#pragma once

#include "data/repositories/zatca/zatca_csid.h"
#include "data/repositories/zatca/zatca_document_assembler.h"

#include <optional>

// What e-invoicing takes from the open company's onboarding, whatever store keeps it. Both calls
// give none until the company is onboarded with a production certificate; a store that cannot be
// read fails with its own error.
class ZatcaSigningCredentials {
public:
    virtual ~ZatcaSigningCredentials() = default;

    // The production certificate, the company's signing key and the onboarded environment.
    virtual std::optional<ZatcaSigner> signer() = 0;
    // The production certificate with the secret that authorises submissions.
    virtual std::optional<ZatcaCsid> productionCsid() = 0;
};
