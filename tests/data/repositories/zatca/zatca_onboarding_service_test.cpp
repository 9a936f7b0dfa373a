#include "core/platform/encrypted_file_secret_store.h"
#include "core/platform/in_memory_secret_store.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_onboarding_exception.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"
#include "support/external_tool.h"
#include "support/temp_folders.h"
#include "support/zatca_fixtures.h"
#include "support/zatca_test_authority.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// What the stand-in gateway saw and how it is to answer.
struct GatewayScript {
    int made = 0;
    int closed = 0;
    QList<ZatcaApiEnvironment> environments;
    QStringList otps;
    int productionRequests = 0;
    struct Check {
        QString hash;
        QString uuid;
        QString xml;
        QString token;
    };
    QList<Check> checks;
    std::optional<ZatcaApiException> complianceFailure;
    std::optional<ZatcaApiException> productionFailure;
    // The check (counted from 0 across the run) that is refused, or that fails to complete.
    int refuseCheck = -1;
    int failCheck = -1;
    QString complianceToken;
};

class ScriptedGateway : public ZatcaOnboardingGateway {
public:
    explicit ScriptedGateway(GatewayScript& script) : script_(script) {}

    ZatcaCsid requestComplianceCsid(const QString& csrPem, const QString& otp) override {
        script_.otps << otp;
        if (script_.complianceFailure) throw *script_.complianceFailure;
        script_.complianceToken = ZatcaTestAuthority::instance().issue(csrPem);
        return {QStringLiteral("1234567890123"), script_.complianceToken, QStringLiteral("compliance-secret")};
    }
    ZatcaCsid requestProductionCsid(const ZatcaCsid& complianceCsid) override {
        ++script_.productionRequests;
        EXPECT_EQ(complianceCsid.secret, QStringLiteral("compliance-secret"));
        if (script_.productionFailure) throw *script_.productionFailure;
        return {QStringLiteral("30368"), QStringLiteral("cHJvZHVjdGlvbg=="), QStringLiteral("production-secret")};
    }
    ZatcaComplianceCheckResult checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid, const QString& invoiceXml,
                                                      const QString& invoiceUuid) override {
        const int index = static_cast<int>(script_.checks.size());
        script_.checks.append({invoiceHash, invoiceUuid, invoiceXml, csid.binarySecurityToken});
        EXPECT_EQ(ZatcaHashChain::hashInvoiceXml(invoiceXml), invoiceHash);
        if (index == script_.failCheck)
            throw ZatcaApiException(ZatcaApiFailure::serverError, 500, {"E1: busy"}, "server error");
        if (index == script_.refuseCheck) return {false, {"BR-KSA-01: refused"}};
        return {true, {}};
    }
    void close() override { ++script_.closed; }

private:
    GatewayScript& script_;
};

// The credential store that remembers the stage of every record written.
class RecordingCredentialStore : public ZatcaCredentialStore {
public:
    std::optional<ZatcaOnboardingRecord> read(std::int64_t companyId) override {
        ++reads;
        return inner.read(companyId);
    }
    void write(std::int64_t companyId, const ZatcaOnboardingRecord& record) override {
        written << record.stage;
        inner.write(companyId, record);
    }
    void remove(std::int64_t companyId) override {
        ++removals;
        inner.remove(companyId);
    }

    InMemorySecretStore secrets;
    SecureZatcaCredentialStore inner{secrets};
    QList<ZatcaOnboardingStage> written;
    int reads = 0;
    int removals = 0;
};

using zatca_fixtures::onboardingRequest;

using Step = ZatcaOnboardingStep;
using Stage = ZatcaOnboardingStage;

class ZatcaOnboardingServiceTest : public ::testing::Test {
protected:
    ZatcaOnboardingService service(const AccessGuard* guard = nullptr) {
        return ZatcaOnboardingService(
            [this](ZatcaApiEnvironment environment) {
                ++script.made;
                script.environments << environment;
                return std::make_unique<ScriptedGateway>(script);
            },
            store, [this] { return now; }, [this] { return QStringLiteral("8e6000cf-1a98-4174-b3e7-b5d5954bc1%1").arg(++uuids, 2, 10, QChar(u'0')); },
            guard);
    }
    ZatcaOnboardingProgressReport recorder() {
        return [this](const ZatcaOnboardingProgress& p) { progress << p; };
    }
    ZatcaOnboardingException failureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const ZatcaOnboardingException& error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ZatcaOnboardingException("", ZatcaOnboardingFailure::notStarted);
    }
    static QStringList values(const QList<GatewayScript::Check>& checks, const char* id) {
        QStringList out;
        const QRegularExpression pattern(
            QStringLiteral("<cbc:ID>%1</cbc:ID>\\s*(?:<cbc:UUID>([^<]*)</cbc:UUID>|<cac:Attachment>\\s*<cbc:EmbeddedDocumentBinaryObject[^>]*>([^<]*)<)")
                .arg(QLatin1String(id)));
        for (const auto& check : checks) {
            const auto match = pattern.match(check.xml);
            out << (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
        return out;
    }

    GatewayScript script;
    RecordingCredentialStore store;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    int uuids = 0;
    QList<ZatcaOnboardingProgress> progress;
};

TEST_F(ZatcaOnboardingServiceTest, AFirstOnboardingStoresEachMilestoneAndChecksSixChainedSignedDocuments) {
    const ZatcaOnboardingRecord record = service().onboard(7, onboardingRequest(), recorder());

    EXPECT_EQ(progress, (QList<ZatcaOnboardingProgress>{{Step::generatingKey, 0, 0}, {Step::requestingComplianceCsid, 0, 0},
                                                        {Step::runningComplianceChecks, 0, 6}, {Step::runningComplianceChecks, 1, 6},
                                                        {Step::runningComplianceChecks, 2, 6}, {Step::runningComplianceChecks, 3, 6},
                                                        {Step::runningComplianceChecks, 4, 6}, {Step::runningComplianceChecks, 5, 6},
                                                        {Step::runningComplianceChecks, 6, 6}, {Step::requestingProductionCsid, 0, 0},
                                                        {Step::done, 0, 0}}));
    EXPECT_EQ(store.written, (QList<Stage>{Stage::complianceIssued, Stage::compliancePassed, Stage::onboarded}));
    EXPECT_EQ(script.otps, QStringList{"123456"});  // trimmed
    // One client for the certificate request, one for the rest, both closed.
    EXPECT_EQ(script.environments, (QList<ZatcaApiEnvironment>{ZatcaApiEnvironment::simulation, ZatcaApiEnvironment::simulation}));
    EXPECT_EQ(script.closed, script.made);

    EXPECT_EQ(values(script.checks, "ICV"), (QStringList{"1", "2", "3", "4", "5", "6"}));
    QStringList expectedPih{ZatcaHashChain::genesisHash()};
    for (int i = 0; i < 5; ++i) expectedPih << script.checks[i].hash;
    EXPECT_EQ(values(script.checks, "PIH"), expectedPih);
    QStringList numbers;
    for (const auto& check : script.checks) {
        numbers << QRegularExpression("<cbc:ID>(COMPLIANCE-[SB]-38[138])</cbc:ID>").match(check.xml).captured(1);
        EXPECT_EQ(check.token, script.complianceToken);
        EXPECT_TRUE(check.xml.contains(check.uuid));
        EXPECT_TRUE(check.xml.contains("<ds:SignatureValue>"));
    }
    EXPECT_EQ(numbers, (QStringList{"COMPLIANCE-B-388", "COMPLIANCE-B-381", "COMPLIANCE-B-383", "COMPLIANCE-S-388",
                                    "COMPLIANCE-S-381", "COMPLIANCE-S-383"}));

    const auto stored = store.read(7);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, record);
    EXPECT_EQ(record.stage, Stage::onboarded);
    EXPECT_EQ(record.environment, ZatcaApiEnvironment::simulation);
    EXPECT_EQ(record.invoiceTypeMap, "1100");
    EXPECT_EQ(record.seller, onboardingRequest().seller);
    EXPECT_EQ(record.productionCsid->secret, "production-secret");
    EXPECT_EQ(record.updatedAt, now.toUTC());
    EXPECT_EQ(record.updatedAt.timeSpec(), Qt::UTC);
    EXPECT_TRUE(record.privateKeyPem.startsWith("-----BEGIN EC PRIVATE KEY-----\n"));
}

TEST_F(ZatcaOnboardingServiceTest, StandardOnlyChecksThreeDocumentsAndSimplifiedOnlyTheOtherThree) {
    service().onboard(1, onboardingRequest(ZatcaApiEnvironment::simulation, "1000"), {});
    EXPECT_EQ(values(script.checks, "ICV"), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(script.checks[0].xml.contains("Compliance Check Buyer"));
    script.checks.clear();
    service().onboard(2, onboardingRequest(ZatcaApiEnvironment::simulation, "0100"), {});
    EXPECT_EQ(values(script.checks, "ICV"), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(script.checks[0].xml.contains("Compliance Check Buyer"));
}

TEST_F(ZatcaOnboardingServiceTest, AnOnboardingStoppedAtEachMilestoneResumesWithoutANewCode) {
    // Refused at the simplified credit note: the compliance certificate stays, no check is remembered.
    script.refuseCheck = 4;
    const auto refused = failureOf([&] { service().onboard(7, onboardingRequest(), {}); });
    EXPECT_EQ(refused.failure(), ZatcaOnboardingFailure::complianceCheckRefused);
    EXPECT_EQ(refused.document(), (ZatcaComplianceDocument{true, ZatcaDocumentType::creditNote}));
    EXPECT_EQ(refused.message(), "ZATCA refused the simplified credit note in the compliance check.");
    EXPECT_EQ(refused.authorityMessages(), QStringList{"BR-KSA-01: refused"});
    EXPECT_EQ(store.read(7)->stage, Stage::complianceIssued);
    EXPECT_EQ(script.closed, script.made);

    // A check that does not complete: the same, with the gateway's failure as the cause.
    script.refuseCheck = -1;
    script.failCheck = 1;  // the second document of the next run
    script.checks.clear();
    const auto incomplete = failureOf([&] { service().resume(7, {}); });
    EXPECT_EQ(incomplete.failure(), ZatcaOnboardingFailure::complianceCheckIncomplete);
    EXPECT_EQ(incomplete.message(), "The compliance check for the standard credit note did not complete.");
    ASSERT_TRUE(incomplete.cause().has_value());
    EXPECT_EQ(incomplete.cause()->failure(), ZatcaApiFailure::serverError);
    EXPECT_EQ(values(script.checks, "PIH").first(), ZatcaHashChain::genesisHash());
    EXPECT_EQ(store.read(7)->stage, Stage::complianceIssued);

    // The production certificate refused: compliance is passed and stays so.
    script.failCheck = -1;
    script.productionFailure = ZatcaApiException(ZatcaApiFailure::invalidRequest, 400, {"X: no"}, "refused");
    script.checks.clear();
    // onboard with the same environment and a wrong code continues the stored onboarding.
    ZatcaOnboardingRequest wrongCode = onboardingRequest();
    wrongCode.otp = "12";
    const auto production = failureOf([&] { service().onboard(7, wrongCode, {}); });
    EXPECT_EQ(production.failure(), ZatcaOnboardingFailure::productionCertificateRefused);
    EXPECT_EQ(values(script.checks, "ICV"), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(values(script.checks, "PIH").first(), ZatcaHashChain::genesisHash());
    EXPECT_EQ(store.read(7)->stage, Stage::compliancePassed);

    // Resuming now asks only for the production certificate.
    script.productionFailure.reset();
    script.checks.clear();
    progress.clear();
    const ZatcaOnboardingRecord done = service().resume(7, recorder());
    EXPECT_EQ(done.stage, Stage::onboarded);
    EXPECT_TRUE(script.checks.isEmpty());
    EXPECT_EQ(progress, (QList<ZatcaOnboardingProgress>{{Step::requestingProductionCsid, 0, 0}, {Step::done, 0, 0}}));

    // One code in all, and every client closed.
    EXPECT_EQ(script.otps.size(), 1);
    EXPECT_EQ(script.closed, script.made);

    // An onboarded company: no gateway at all, only done.
    const int made = script.made;
    progress.clear();
    EXPECT_EQ(service().resume(7, recorder()), done);
    EXPECT_EQ(script.made, made);
    EXPECT_EQ(progress, (QList<ZatcaOnboardingProgress>{{Step::done, 0, 0}}));
}

TEST_F(ZatcaOnboardingServiceTest, RefusalsBeforeAnythingIsStored) {
    // The code is tested first, then every problem of the details, before any key is made.
    ZatcaOnboardingRequest bad = onboardingRequest();
    bad.otp = "12345";
    bad.commonName = " ";
    EXPECT_EQ(failureOf([&] { service().onboard(1, bad, recorder()); }).failure(), ZatcaOnboardingFailure::badOtp);
    for (const char* otp : {"1234567", "١٢٣٤٥٦", "12 456"}) {
        bad.otp = otp;
        EXPECT_EQ(failureOf([&] { service().onboard(1, bad, {}); }).failure(), ZatcaOnboardingFailure::badOtp) << otp;
    }
    bad.otp = "123456";
    bad.industry.clear();
    const auto invalid = failureOf([&] { service().onboard(1, bad, recorder()); });
    EXPECT_EQ(invalid.failure(), ZatcaOnboardingFailure::detailsInvalid);
    EXPECT_EQ(invalid.problems(), (QList<ZatcaCsrProblem>{ZatcaCsrProblem::commonName, ZatcaCsrProblem::industry}));
    EXPECT_EQ(invalid.message(), "Common name is required: the name or asset tag of this solution unit. Industry is required.");
    EXPECT_TRUE(progress.isEmpty());  // no key generated

    // The gateway refuses the code, or does not answer: nothing stored either way.
    script.complianceFailure = ZatcaApiException(ZatcaApiFailure::invalidRequest, 400, {"Invalid-OTP: expired"}, "refused");
    const auto refused = failureOf([&] { service().onboard(1, onboardingRequest(), {}); });
    EXPECT_EQ(refused.failure(), ZatcaOnboardingFailure::complianceCertificateRefused);
    EXPECT_EQ(refused.authorityMessages(), QStringList{"Invalid-OTP: expired"});
    EXPECT_EQ(QString::fromUtf8(refused.what()),
              "ZatcaOnboardingException: ZATCA did not issue a compliance certificate. Check the OTP has not expired or been "
              "used, and that the details match the Fatoora portal. [Invalid-OTP: expired]");
    script.complianceFailure = ZatcaApiException(ZatcaApiFailure::unreachable, std::nullopt, {}, "no answer");
    EXPECT_EQ(failureOf([&] { service().onboard(1, onboardingRequest(), {}); }).failure(),
              ZatcaOnboardingFailure::complianceCertificateIncomplete);
    EXPECT_TRUE(store.written.isEmpty());
    EXPECT_EQ(store.read(1), std::nullopt);
    EXPECT_EQ(script.closed, script.made);

    EXPECT_EQ(failureOf([&] { service().resume(1, {}); }).failure(), ZatcaOnboardingFailure::notStarted);

    // Another environment's onboarding is left alone.
    script.complianceFailure.reset();
    service().onboard(2, onboardingRequest(ZatcaApiEnvironment::production), {});
    const int made = script.made;
    const auto other = failureOf([&] { service().onboard(2, onboardingRequest(ZatcaApiEnvironment::simulation), {}); });
    EXPECT_EQ(other.failure(), ZatcaOnboardingFailure::otherEnvironment);
    EXPECT_EQ(other.environment(), ZatcaApiEnvironment::production);
    EXPECT_EQ(other.message(), "This company is already onboarding with ZATCA production. Remove that onboarding before starting simulation.");
    EXPECT_EQ(script.made, made);
    EXPECT_EQ(store.read(2)->environment, ZatcaApiEnvironment::production);

    // A record that cannot be read stops everything, removal included.
    store.secrets.write(SecureZatcaCredentialStore::key(3), "{broken");
    EXPECT_THROW(service().onboard(3, onboardingRequest(), {}), std::exception);
    EXPECT_THROW(service().remove(3), std::exception);
    EXPECT_EQ(store.secrets.read(SecureZatcaCredentialStore::key(3)), "{broken");
}

TEST(ZatcaOnboardingServiceGuardTest, OnlyManagersAndOwnersOnboardAndRemovalWritesOneAuditRow) {
    BooksFixture books;
    std::optional<std::int64_t> signedIn;
    AccessGuard guard(books.db(), [&] { return signedIn; });
    GatewayScript script;
    RecordingCredentialStore store;
    ZatcaOnboardingService service([&](ZatcaApiEnvironment) { return std::make_unique<ScriptedGateway>(script); }, store,
                                   [] { return QDateTime::currentDateTimeUtc(); }, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                                   &guard);
    const auto auditRows = [&] {
        return books.db()
            .customSelect(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = 'zatca_onboarding_remove'"))
            .front()
            .at(0)
            .integer();
    };
    for (const auto who : {std::optional<std::int64_t>{}, std::optional(books.viewer), std::optional(books.accountant)}) {
        signedIn = who;
        EXPECT_THROW(service.onboard(1, onboardingRequest(), {}), PermissionDeniedException);
        EXPECT_THROW(service.resume(1, {}), PermissionDeniedException);
        EXPECT_THROW(service.remove(1), PermissionDeniedException);
    }
    EXPECT_EQ(store.reads, 0);  // refused before the store was read
    EXPECT_EQ(store.removals, 0);

    signedIn = books.manager;
    service.onboard(1, onboardingRequest(ZatcaApiEnvironment::developerPortal, "1000"), {});
    // Removing without a record still asks the store and audits nothing.
    service.remove(2);
    EXPECT_EQ(store.removals, 1);
    EXPECT_EQ(auditRows(), 0);
    signedIn = books.owner;
    service.remove(1);
    EXPECT_EQ(store.read(1), std::nullopt);
    EXPECT_EQ(auditRows(), 1);
    const auto row = books.db().customSelect(QStringLiteral(
        "SELECT entity_type, entity_id, operator_id, canonical_snapshot_json FROM audit_compliance_log WHERE action = 'zatca_onboarding_remove'"));
    EXPECT_EQ(row.front().at(0).text(), "zatca_onboarding");
    EXPECT_EQ(row.front().at(1).integer(), 1);
    EXPECT_EQ(row.front().at(2).integer(), books.owner);
    const QString payload = row.front().at(3).text();
    EXPECT_TRUE(payload.contains(R"("environment":"developerPortal")")) << payload.toStdString();
    EXPECT_TRUE(payload.contains(R"("stage":"onboarded")"));
    EXPECT_TRUE(payload.contains(R"("vatNumber":"399999999900003")"));
    // The audit row never carries a secret.
    EXPECT_FALSE(payload.contains("secret"));
    EXPECT_FALSE(payload.contains("PRIVATE"));
}

TEST(ZatcaOnboardingSecretsTest, NoFileTheProgramWroteHoldsTheKeyATokenOrASecret) {
    TempFolders temp;
    const QString path = QDir(temp.folders().applicationSupport).filePath(EncryptedFileSecretStore::fileName());
    const auto passphrase = [](bool) { return std::optional<QString>(QStringLiteral("test passphrase")); };
    EncryptedFileSecretStore secrets(path, passphrase, {10, 8, 1});
    SecureZatcaCredentialStore store(secrets);
    GatewayScript script;
    ZatcaOnboardingService service([&](ZatcaApiEnvironment) { return std::make_unique<ScriptedGateway>(script); }, store,
                                   [] { return QDateTime::currentDateTimeUtc(); },
                                   [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, nullptr);
    const ZatcaOnboardingRecord record = service.onboard(4, onboardingRequest(), {});

    QList<QByteArray> secretsWritten{record.complianceCsid.binarySecurityToken.toUtf8(), record.productionCsid->binarySecurityToken.toUtf8(),
                                     "compliance-secret", "production-secret"};
    for (const QString& line : record.privateKeyPem.split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(QLatin1String("-----"))) secretsWritten << line.toLatin1();
    ASSERT_EQ(secretsWritten.size(), 7);
    int files = 0;
    for (QDirIterator it(temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        for (const QByteArray& secret : secretsWritten) EXPECT_FALSE(bytes.contains(secret)) << file.fileName().toStdString();
    }
    EXPECT_GE(files, 1);

    // The next run, with the passphrase, reads the same record back.
    EncryptedFileSecretStore nextRun(path, passphrase, {10, 8, 1});
    EXPECT_EQ(SecureZatcaCredentialStore(nextRun).read(4), record);
}

}  // namespace
