#include "core/platform/in_memory_secret_store.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

ZatcaCsid csid(const QString& id) {
    return {id, QString::fromLatin1(QByteArray("TUlJQ2VydA==").toBase64()), QStringLiteral("secret-") + id};
}

ZatcaOnboardingRecord record() {
    ZatcaOnboardingRecord r;
    r.environment = ZatcaApiEnvironment::simulation;
    r.stage = ZatcaOnboardingStage::complianceIssued;
    r.seller = {QStringLiteral("شركة الاختبار"), QStringLiteral("300000000000003"), QStringLiteral("1010010000"),
                ZatcaPartyAddress{QStringLiteral("King Fahd Road"), QStringLiteral("1234"), QStringLiteral("Al Olaya"),
                                  QStringLiteral("Riyadh"), QStringLiteral("12211"), QStringLiteral("SA")}};
    r.invoiceTypeMap = QStringLiteral("1100");
    r.privateKeyPem = QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n");
    r.complianceCsid = csid(QStringLiteral("1234567890123"));
    r.updatedAt = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);
    return r;
}

std::string without(const char* key) {
    auto json = record().toJson();
    json.erase(key);
    return json.dump();
}

std::string with(const char* key, const nlohmann::ordered_json& value) {
    auto json = record().toJson();
    json[key] = value;
    return json.dump();
}

TEST(ZatcaOnboardingRecordTest, StoresCompactJsonInTheFixedKeyOrderUnderTheCompanysKey) {
    InMemorySecretStore secrets;
    SecureZatcaCredentialStore store(secrets);
    ZatcaOnboardingRecord bare = record();
    bare.seller.crn.reset();
    bare.seller.address.reset();
    // A local time is written in UTC.
    bare.updatedAt = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 0), Qt::OffsetFromUTC, 3 * 3600);
    store.write(12, bare);
    const QString stored = secrets.read(QStringLiteral("kelvaro.zatca.company.12")).value();
    EXPECT_EQ(stored,
              QStringLiteral(R"({"v":1,"environment":"simulation","stage":"complianceIssued","seller":{"name":"شركة الاختبار",)"
                             R"("vatNumber":"300000000000003","crn":null,"address":null},"invoiceTypeMap":"1100",)"
                             R"("privateKeyPem":"-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n",)"
                             R"("complianceCsid":{"requestId":"1234567890123","token":"VFVsSlEyVnlkQT09","secret":"secret-1234567890123"},)"
                             R"("productionCsid":null,"updatedAt":"2024-03-01T09:30:00.000Z"})"));
    const auto back = store.read(12);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->seller.crn, std::nullopt);
    EXPECT_EQ(back->seller.address, std::nullopt);
    EXPECT_EQ(back->productionCsid, std::nullopt);
    EXPECT_EQ(back->updatedAt, bare.updatedAt);

    // A full record round-trips, and company 1 is a different entry.
    store.write(1, record());
    EXPECT_EQ(store.read(1), record());
    EXPECT_EQ(secrets.read(QStringLiteral("kelvaro.zatca.company.12")), stored);
    EXPECT_EQ(store.read(2), std::nullopt);
    store.remove(1);
    EXPECT_EQ(store.read(1), std::nullopt);
    EXPECT_TRUE(store.read(12).has_value());
    EXPECT_EQ(record().complianceCsid.certificateBase64(), QStringLiteral("TUlJQ2VydA=="));
}

TEST(ZatcaOnboardingRecordTest, StagesInvoiceKindsAndTheProductionCertificate) {
    const ZatcaOnboardingRecord start = record();
    const QDateTime later = start.updatedAt.addSecs(60);
    const ZatcaOnboardingRecord passed = start.advancedTo(ZatcaOnboardingStage::compliancePassed, later);
    EXPECT_EQ(passed.stage, ZatcaOnboardingStage::compliancePassed);
    EXPECT_EQ(passed.updatedAt, later);
    EXPECT_EQ(passed.productionCsid, std::nullopt);
    const ZatcaOnboardingRecord onboarded = passed.advancedTo(ZatcaOnboardingStage::onboarded, later, csid("p"));
    EXPECT_EQ(onboarded.productionCsid, csid("p"));
    EXPECT_EQ(onboarded.advancedTo(ZatcaOnboardingStage::compliancePassed, later).productionCsid, csid("p"));
    EXPECT_EQ(onboarded.privateKeyPem, start.privateKeyPem);
    EXPECT_EQ(onboarded.complianceCsid, start.complianceCsid);

    struct Kinds {
        const char* map;
        bool standard;
        bool simplified;
    };
    for (const Kinds k : {Kinds{"1100", true, true}, Kinds{"1000", true, false}, Kinds{"0100", false, true},
                          Kinds{"1", true, false}, Kinds{"", false, false}}) {
        ZatcaOnboardingRecord r = start;
        r.invoiceTypeMap = QString::fromLatin1(k.map);
        EXPECT_EQ(r.issuesStandard(), k.standard) << k.map;
        EXPECT_EQ(r.issuesSimplified(), k.simplified) << k.map;
    }
}

TEST(ZatcaOnboardingRecordTest, ReadingIsLenientOnlyWhereTheFormatAllows) {
    InMemorySecretStore secrets;
    SecureZatcaCredentialStore store(secrets);
    const QString key = SecureZatcaCredentialStore::key(5);

    // The production certificate reads only from an object; the country defaults to SA.
    for (const auto& value : {nlohmann::ordered_json("x"), nlohmann::ordered_json(5), nlohmann::ordered_json(nullptr)}) {
        secrets.write(key, QString::fromStdString(with("productionCsid", value)));
        EXPECT_EQ(store.read(5)->productionCsid, std::nullopt) << value.dump();
    }
    secrets.write(key, QString::fromStdString(without("productionCsid")));
    EXPECT_EQ(store.read(5)->productionCsid, std::nullopt);
    auto noCountry = record().toJson();
    noCountry["seller"]["address"].erase("countryCode");
    secrets.write(key, QString::fromStdString(noCountry.dump()));
    EXPECT_EQ(store.read(5)->seller.address->countryCode, QStringLiteral("SA"));

    struct Bad {
        const char* name;
        std::string stored;
        const char* message;  // part of the error text
    };
    auto badAddress = record().toJson();
    badAddress["seller"]["address"].erase("city");
    auto badCsid = record().toJson();
    badCsid["complianceCsid"]["secret"] = 5;
    const std::vector<Bad> cases{
        {"not JSON", "{not json", "not JSON"},
        {"not an object", "[1]", "not a JSON object"},
        {"version 2", with("v", 2), "Unsupported ZATCA onboarding record version 2"},
        {"no version", without("v"), "Unsupported ZATCA onboarding record version null"},
        {"version text of 200 KB", with("v", std::string(200000, '2')), "Unsupported ZATCA onboarding record version"},
        {"unknown environment", with("environment", "staging"), "environment"},
        {"unknown stage", with("stage", "done"), "stage"},
        {"seller not an object", with("seller", "x"), "seller"},
        {"no key", without("privateKeyPem"), "privateKeyPem"},
        {"no compliance certificate", without("complianceCsid"), "complianceCsid"},
        {"certificate secret not text", badCsid.dump(), "secret"},
        {"bad time", with("updatedAt", "yesterday"), "updatedAt"},
        {"address without city", badAddress.dump(), "city"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.write(key, QString::fromStdString(c.stored));
        try {
            store.read(5);
            ADD_FAILURE() << "read a record from " << c.stored;
        } catch (const ZatcaFormatError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.message().left(200).toStdString();
            EXPECT_LT(error.message().size(), 120);
            // The message names what was wrong, never the secret itself.
            EXPECT_FALSE(error.message().contains(QLatin1String("secret-1234567890123")));
        }
        EXPECT_EQ(secrets.read(key), QString::fromStdString(c.stored));  // nothing repaired or removed
    }

    // Failures of the store reach the caller unchanged.
    secrets.setFailing(true);
    EXPECT_THROW(store.read(5), SecretStoreException);
    EXPECT_THROW(store.write(5, record()), SecretStoreException);
    EXPECT_THROW(store.remove(5), SecretStoreException);
}

}  // namespace
