#pragma once

#include "data/repositories/zatca/zatca_api_client.h"
#include "data/repositories/zatca/zatca_onboarding_gateway.h"

#include <functional>
#include <memory>

// The gateway client as onboarding sees it. The client is synchronous with a local event loop on
// the thread that built it, so the adapter, like the client it owns, is used and destroyed on that
// one thread.
class ZatcaApiOnboardingGateway : public ZatcaOnboardingGateway {
public:
    using ClientFactory = std::function<std::unique_ptr<ZatcaApiClient>(ZatcaApiEnvironment)>;

    explicit ZatcaApiOnboardingGateway(std::unique_ptr<ZatcaApiClient> client);

    ZatcaCsid requestComplianceCsid(const QString& csrPem, const QString& otp) override;
    ZatcaCsid requestProductionCsid(const ZatcaCsid& complianceCsid) override;
    ZatcaComplianceCheckResult checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid,
                                                      const QString& invoiceXml, const QString& invoiceUuid) override;
    void close() override;

    // A gateway factory that builds a new client for each gateway it makes, on the calling thread.
    static ZatcaOnboardingGatewayFactory factory(ClientFactory clients);

private:
    std::unique_ptr<ZatcaApiClient> client_;
};
