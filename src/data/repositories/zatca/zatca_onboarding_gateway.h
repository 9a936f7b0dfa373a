#pragma once

#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_csid.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the compliance check said of one sample document.
struct ZatcaComplianceCheckResult {
    // Reported (simplified) or cleared (standard).
    bool accepted = false;
    // The authority's validation messages, as "code: message".
    QStringList messages;
};

// The calls onboarding makes to the authority's gateway, for one environment. Every call fails
// with ZatcaApiException when the gateway refuses or cannot be reached. The gateway client
// implements it; tests pass a scripted one.
class ZatcaOnboardingGateway {
public:
    virtual ~ZatcaOnboardingGateway() = default;

    // The compliance certificate for a certificate signing request and the portal's one-time code.
    virtual ZatcaCsid requestComplianceCsid(const QString& csrPem, const QString& otp) = 0;
    // The production certificate, authorised with the compliance certificate.
    virtual ZatcaCsid requestProductionCsid(const ZatcaCsid& complianceCsid) = 0;
    // Checks one signed sample document with the compliance certificate.
    virtual ZatcaComplianceCheckResult checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid,
                                                              const QString& invoiceXml, const QString& invoiceUuid) = 0;
    // Releases the connection; the gateway is not used afterwards.
    virtual void close() = 0;
};

// Makes a new gateway for an environment; the caller closes each one it makes.
using ZatcaOnboardingGatewayFactory = std::function<std::unique_ptr<ZatcaOnboardingGateway>(ZatcaApiEnvironment)>;
