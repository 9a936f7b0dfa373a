#include "core/platform/in_memory_secret_store.h"
#include "data/repositories/zatca/zatca_api_onboarding_gateway.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_onboarding_exception.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"
#include "data/repositories/zatca/zatca_stored_signing_credentials.h"
#include "support/zatca_fixtures.h"
#include "support/zatca_stand_in_onboarding.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Onboarding through the real gateway client against the stand-in, whose certificates hold the
// onboarding's own key and whose checks recompute every hash and verify every signature.
class ZatcaApiOnboardingGatewayTest : public ::testing::Test {
protected:
    ZatcaApiOnboardingGatewayTest() {
        gateway.answerWith([this](const StandInRequest& request) { return script.answer(request); });
    }
    ZatcaApiClientOptions options() const {
        return {gateway.baseAddress(), std::chrono::seconds(30), {gateway.caCertificatePem()}};
    }
    ZatcaOnboardingService service() {
        return ZatcaOnboardingService(
            ZatcaApiOnboardingGateway::factory([this](ZatcaApiEnvironment environment) {
                return std::make_unique<ZatcaApiClient>(environment, options());
            }),
            credentials, [] { return QDateTime::currentDateTimeUtc(); },
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, nullptr);
    }
    static ZatcaOnboardingRequest request(const QString& types) {
        return zatca_fixtures::onboardingRequest(ZatcaApiEnvironment::simulation, types);
    }
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const StandInRequest& r : gateway.requests()) out << r.path;
        return out;
    }

    ZatcaStandInGateway gateway;
    StandInOnboarding script;
    InMemorySecretStore secrets;
    SecureZatcaCredentialStore credentials{secrets};
};

TEST_F(ZatcaApiOnboardingGatewayTest, AnOnboardingOverTheClientGivesCredentialsThatSignWhatTheGatewayAccepts) {
    const ZatcaOnboardingRecord record = service().onboard(3, request(QStringLiteral("0100")), {});
    ASSERT_EQ(record.stage, ZatcaOnboardingStage::onboarded);
    const QByteArray prefix = "/e-invoicing/simulation";
    EXPECT_EQ(paths(), (QList<QByteArray>{prefix + "/compliance", prefix + "/compliance/invoices", prefix + "/compliance/invoices",
                                          prefix + "/compliance/invoices", prefix + "/production/csids"}));
    EXPECT_EQ(script.otps, QList<QByteArray>{"123456"});  // trimmed

    // The company's credentials are the production certificate with the onboarding's key.
    ZatcaStoredSigningCredentials stored(credentials, 3);
    const std::optional<ZatcaSigner> signer = stored.signer();
    ASSERT_TRUE(signer.has_value());
    EXPECT_EQ(signer->environment(), ZatcaApiEnvironment::simulation);
    EXPECT_EQ(signer->certificateBase64(), record.productionCsid->certificateBase64());
    EXPECT_EQ(signer->privateKeyPem(), record.privateKeyPem);
    ASSERT_TRUE(stored.productionCsid().has_value());
    EXPECT_EQ(stored.productionCsid()->secret, QStringLiteral("production-secret"));
    EXPECT_FALSE(ZatcaStoredSigningCredentials(credentials, 4).signer().has_value());

    ZatcaInvoiceInput input = zatca_fixtures::anonymousSimplified();
    input.voucherId = 1;
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const ZatcaAssembledDocument document = ZatcaDocumentAssembler::assemble(
        1, input, ZatcaHashChain::genesisHash(), signer, QDateTime::currentDateTimeUtc(), uuid);
    ZatcaApiClient client(ZatcaApiEnvironment::simulation, options());
    const ZatcaSubmissionResult result = client.reportSimplified(document.invoiceHash, *stored.productionCsid(), document.ublXml, uuid);
    EXPECT_TRUE(result.accepted()) << result.responseBody.toStdString();
    EXPECT_EQ(gateway.requests().back().header("Authorization").toStdString(),
              stored.productionCsid()->basicAuthorization().toStdString());
}

TEST_F(ZatcaApiOnboardingGatewayTest, TheGatewaysAnswersBecomeTheOnboardingsFailures) {
    // A refused certificate request is a refusal of the compliance certificate, with the authority's message.
    script.refuseCompliance = true;
    try {
        service().onboard(3, request(QStringLiteral("1000")), {});
        ADD_FAILURE() << "not refused";
    } catch (const ZatcaOnboardingException& error) {
        EXPECT_EQ(error.failure(), ZatcaOnboardingFailure::complianceCertificateRefused);
        EXPECT_EQ(error.authorityMessages(), QStringList{"Invalid-OTP: The OTP is not valid"});
    }
    EXPECT_FALSE(credentials.read(3).has_value());

    // A document the gateway answers NOT_REPORTED is refused in the check, with the validation message.
    script.refuseCompliance = false;
    script.refuseCheck = 1;
    try {
        service().onboard(3, request(QStringLiteral("1000")), {});
        ADD_FAILURE() << "not refused";
    } catch (const ZatcaOnboardingException& error) {
        EXPECT_EQ(error.failure(), ZatcaOnboardingFailure::complianceCheckRefused);
        EXPECT_EQ(error.authorityMessages(), QStringList{"BR-KSA-01: Refused by the stand-in"});
    }
    ASSERT_TRUE(credentials.read(3).has_value());
    EXPECT_EQ(credentials.read(3)->stage, ZatcaOnboardingStage::complianceIssued);
    // Until onboarding ends, invoices are made without a signer.
    EXPECT_FALSE(ZatcaStoredSigningCredentials(credentials, 3).signer().has_value());
    EXPECT_FALSE(ZatcaStoredSigningCredentials(credentials, 3).productionCsid().has_value());

    // Resuming needs no new code and ends onboarded.
    EXPECT_EQ(service().resume(3, {}).stage, ZatcaOnboardingStage::onboarded);
    EXPECT_EQ(script.otps.size(), 2);
    EXPECT_TRUE(ZatcaStoredSigningCredentials(credentials, 3).signer().has_value());
}

TEST(ZatcaStoredSigningCredentialsTest, OnlyAnOnboardedRecordWithAProductionCertificateSigns) {
    InMemorySecretStore secrets;
    SecureZatcaCredentialStore store(secrets);
    ZatcaOnboardingRecord record;
    record.environment = ZatcaApiEnvironment::developerPortal;
    record.seller = {QStringLiteral("Seller"), QStringLiteral("399999999900003"), std::nullopt, std::nullopt};
    record.invoiceTypeMap = QStringLiteral("1100");
    record.privateKeyPem = QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nkey\n-----END EC PRIVATE KEY-----\n");
    record.complianceCsid = {QStringLiteral("1"), QStringLiteral("Y29tcGxpYW5jZQ=="), QStringLiteral("compliance-secret")};
    record.updatedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    const ZatcaCsid production{QStringLiteral("2"), QStringLiteral("cHJvZHVjdGlvbg=="), QStringLiteral("production-secret")};

    struct Case {
        const char* name;
        ZatcaOnboardingRecord stored;
        bool signs;
    };
    ZatcaOnboardingRecord onboardedWithoutCertificate = record.advancedTo(ZatcaOnboardingStage::onboarded, record.updatedAt);
    const std::vector<Case> cases{
        {"compliance issued", record, false},
        {"compliance passed", record.advancedTo(ZatcaOnboardingStage::compliancePassed, record.updatedAt), false},
        {"onboarded without a production certificate", onboardedWithoutCertificate, false},
        {"onboarded", record.advancedTo(ZatcaOnboardingStage::onboarded, record.updatedAt, production), true},
    };
    ZatcaStoredSigningCredentials credentials(store, 9);
    EXPECT_FALSE(credentials.signer().has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.write(9, c.stored);
        const std::optional<ZatcaSigner> signer = credentials.signer();
        ASSERT_EQ(signer.has_value(), c.signs);
        ASSERT_EQ(credentials.productionCsid().has_value(), c.signs);
        if (!c.signs) continue;
        // Signed with the production certificate, never the compliance one.
        EXPECT_EQ(signer->certificateBase64(), QStringLiteral("production"));
        EXPECT_EQ(signer->privateKeyPem(), record.privateKeyPem);
        EXPECT_EQ(signer->environment(), ZatcaApiEnvironment::developerPortal);
        EXPECT_EQ(*credentials.productionCsid(), production);
    }
    // A removal counts at once, and a record that cannot be read fails rather than signing without a key.
    store.remove(9);
    EXPECT_FALSE(credentials.signer().has_value());
    secrets.write(SecureZatcaCredentialStore::key(9), QStringLiteral("{\"v\":2}"));
    EXPECT_THROW(credentials.signer(), ZatcaFormatError);
    EXPECT_THROW(credentials.productionCsid(), ZatcaFormatError);
}

}  // namespace
