/*
 * Adapts the gateway client to the interface onboarding works with. Both certificate requests and
 * close go straight to the owned client, while the compliance check narrows the client's
 * submission result to a verdict and plain texts. Nothing is caught here, so an exception from the
 * client reaches onboarding unchanged.
 */
#include "data/repositories/zatca/zatca_api_onboarding_gateway.h"

ZatcaApiOnboardingGateway::ZatcaApiOnboardingGateway(std::unique_ptr<ZatcaApiClient> client) : client_(std::move(client)) {}

ZatcaCsid ZatcaApiOnboardingGateway::requestComplianceCsid(const QString& csrPem, const QString& otp) {
    return client_->requestComplianceCsid(csrPem, otp);
}

ZatcaCsid ZatcaApiOnboardingGateway::requestProductionCsid(const ZatcaCsid& complianceCsid) {
    return client_->requestProductionCsid(complianceCsid);
}

ZatcaComplianceCheckResult ZatcaApiOnboardingGateway::checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid,
                                                                             const QString& invoiceXml, const QString& invoiceUuid) {
    const ZatcaSubmissionResult answer = client_->checkComplianceInvoice(invoiceHash, csid, invoiceXml, invoiceUuid);
    ZatcaComplianceCheckResult result;
    result.accepted = answer.accepted();
    // Only the text form of a message survives; its structure is dropped here.
    for (const ZatcaValidationMessage& message : answer.messages) result.messages.append(message.text());
    return result;
}

void ZatcaApiOnboardingGateway::close() { client_->close(); }

ZatcaOnboardingGatewayFactory ZatcaApiOnboardingGateway::factory(ClientFactory clients) {
    // The client maker is moved into the returned function, so it outlives this call and runs only
    // when a gateway is asked for.
    return [clients = std::move(clients)](ZatcaApiEnvironment environment) -> std::unique_ptr<ZatcaOnboardingGateway> {
        return std::make_unique<ZatcaApiOnboardingGateway>(clients(environment));
    };
}
