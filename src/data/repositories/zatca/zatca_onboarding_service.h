#pragma once

#include "core/platform/clock.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_csr.h"
#include "data/repositories/zatca/zatca_invoice_input.h"
#include "data/repositories/zatca/zatca_onboarding_gateway.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

class AccessGuard;

// What a company asks for when it starts onboarding.
struct ZatcaOnboardingRequest {
    ZatcaApiEnvironment environment = ZatcaApiEnvironment::production;
    ZatcaSellerIdentity seller;
    // The one-time code from the authority's portal.
    QString otp;
    QString commonName;
    QString organizationUnit;
    QString egsSerial;
    QString invoiceType;
    QString location;
    QString industry;

    // The certificate signing request's details for this request.
    ZatcaCsrInput csrInput() const;
};

enum class ZatcaOnboardingStep { generatingKey, requestingComplianceCsid, runningComplianceChecks, requestingProductionCsid, done };

template <>
struct EnumTraits<ZatcaOnboardingStep> {
    static constexpr std::string_view typeName = "ZatcaOnboardingStep";
    static constexpr auto names = std::to_array<std::string_view>(
        {"generatingKey", "requestingComplianceCsid", "runningComplianceChecks", "requestingProductionCsid", "done"});
};

// One report of progress; only the compliance checks count documents, every other step reports 0 of 0.
struct ZatcaOnboardingProgress {
    ZatcaOnboardingStep step = ZatcaOnboardingStep::generatingKey;
    int completed = 0;
    int total = 0;

    bool operator==(const ZatcaOnboardingProgress&) const = default;
};

using ZatcaOnboardingProgressReport = std::function<void(const ZatcaOnboardingProgress&)>;

// Takes a company through onboarding with the authority: the key and signing request, the
// compliance certificate (with the portal's one-time code), one compliance check per kind of
// document the company issues, and the production certificate. Each milestone is stored the
// moment it is reached, so an interrupted onboarding resumes where it stopped without a new code.
// Runs synchronously; callers that must not wait run it on a worker.
class ZatcaOnboardingService {
public:
    using UuidGenerator = std::function<QString()>;

    // Without an access guard nothing is checked and no audit row is written.
    ZatcaOnboardingService(ZatcaOnboardingGatewayFactory gateways, ZatcaCredentialStore& store, Clock clock,
                           UuidGenerator uuids, const AccessGuard* guard);

    // Starts onboarding, or continues a stored one of the same environment (its code and details
    // are then not used). Returns the record reached.
    ZatcaOnboardingRecord onboard(std::int64_t companyId, const ZatcaOnboardingRequest& request,
                                  const ZatcaOnboardingProgressReport& onProgress);
    // Continues a stored onboarding.
    ZatcaOnboardingRecord resume(std::int64_t companyId, const ZatcaOnboardingProgressReport& onProgress);
    // Deletes the company's onboarding, with one audit row when there was one.
    void remove(std::int64_t companyId);

    // The sample documents to check: the three standard ones, then the three simplified ones, as
    // the record issues them.
    static QList<ZatcaComplianceDocument> complianceDocumentsFor(const ZatcaOnboardingRecord& record);
    // The invoice of a compliance check for the seller at the given time.
    static ZatcaInvoiceInput complianceInput(const ZatcaComplianceDocument& document, const ZatcaSellerIdentity& seller,
                                             const QDateTime& time);
    // "simplified credit note", "standard tax invoice" and so on.
    static QString label(const ZatcaComplianceDocument& document);

private:
    void requirePermission() const;
    ZatcaOnboardingRecord requestCompliance(std::int64_t companyId, const ZatcaOnboardingRequest& request,
                                            ZatcaOnboardingGateway& gateway, const ZatcaOnboardingProgressReport& report);
    ZatcaOnboardingRecord advance(std::int64_t companyId, ZatcaOnboardingRecord record,
                                  const ZatcaOnboardingProgressReport& report);
    ZatcaOnboardingRecord runComplianceChecks(std::int64_t companyId, const ZatcaOnboardingRecord& record,
                                              ZatcaOnboardingGateway& gateway, const ZatcaOnboardingProgressReport& report);
    ZatcaOnboardingRecord requestProduction(std::int64_t companyId, const ZatcaOnboardingRecord& record,
                                            ZatcaOnboardingGateway& gateway, const ZatcaOnboardingProgressReport& report);
    QDateTime nowUtc() const;

    ZatcaOnboardingGatewayFactory gateways_;
    ZatcaCredentialStore& store_;
    Clock clock_;
    UuidGenerator uuids_;
    const AccessGuard* guard_;
};
