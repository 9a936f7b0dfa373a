#include "data/repositories/zatca/zatca_chain.h"
#include "data/repositories/zatca/zatca_invoice_input.h"
#include "core/platform/in_memory_secret_store.h"

#include <gtest/gtest.h>

namespace {

TEST(ZatcaChainTest, NamesAndRealChains) {
    EXPECT_EQ(ZatcaChain::of(std::nullopt), "none");
    EXPECT_EQ(ZatcaChain::of(ZatcaApiEnvironment::simulation), "simulation");
    EXPECT_EQ(ZatcaChain::of(ZatcaApiEnvironment::developerPortal), "developerPortal");
    for (const char* chain : {"production", "unrecorded"}) EXPECT_TRUE(ZatcaChain::mayBeReal(QString(chain)));
    for (const char* chain : {"none", "developerPortal", "simulation", "Production"})
        EXPECT_FALSE(ZatcaChain::mayBeReal(QString(chain)));
    EXPECT_FALSE(ZatcaChain::mayBeReal(std::nullopt));
}

TEST(SecureZatcaChainTipStoreTest, WritesCompactJsonUnderTheCompanysKey) {
    InMemorySecretStore secure;
    SecureZatcaChainTipStore company3(secure, 3);
    SecureZatcaChainTipStore company4(secure, 4);
    company3.write("production", {5, "abc="});
    company3.write("none", {1, "x"});
    EXPECT_EQ(secure.read("kelvaro.zatca.chain.3.production"), R"({"icv":5,"hash":"abc="})");
    EXPECT_EQ(company3.read("production"), (ZatcaChainTip{5, "abc="}));
    EXPECT_EQ(company3.read("none"), (ZatcaChainTip{1, "x"}));
    EXPECT_FALSE(company4.read("production").has_value());
    company3.write("production", {6, "def="});
    EXPECT_EQ(company3.read("production"), (ZatcaChainTip{6, "def="}));
}

TEST(SecureZatcaChainTipStoreTest, MalformedValuesReadAsNoTipAndStoreErrorsPropagate) {
    InMemorySecretStore secure;
    SecureZatcaChainTipStore store(secure, 1);
    const std::vector<const char*> malformed{"not json", "[1]", R"({"icv": "5", "hash": "x"})", R"({"icv": 5})",
                                             R"({"icv": 5.5, "hash": "x"})", "", "null"};
    for (const char* value : malformed) {
        secure.write(store.key("simulation"), value);
        EXPECT_FALSE(store.read("simulation").has_value()) << value;
        EXPECT_EQ(secure.read(store.key("simulation")), QString(value));  // nothing repaired
    }
    secure.write(store.key("simulation"), R"({"icv": 5, "hash": "x", "other": 1})");
    EXPECT_EQ(store.read("simulation"), (ZatcaChainTip{5, "x"}));
    secure.setFailing(true);
    EXPECT_THROW(store.read("simulation"), std::runtime_error);
    EXPECT_THROW(store.write("simulation", {1, "x"}), std::runtime_error);
}

TEST(ZatcaPartyAddressTest, StoredFormKeepsSixKeysAndDefaultsTheCountry) {
    const ZatcaPartyAddress address{"Street", "1234", "District", "Riyadh", "12211", "AE"};
    EXPECT_EQ(address.toJson(),
              R"({"street":"Street","buildingNumber":"1234","citySubdivision":"District","city":"Riyadh","postalZone":"12211","countryCode":"AE"})");
    EXPECT_EQ(ZatcaPartyAddress::fromJson(address.toJson()), address);
    const auto noCountry = ZatcaPartyAddress::fromJson(
        R"({"street":"S","buildingNumber":"1","citySubdivision":"D","city":"C","postalZone":"P"})");
    ASSERT_TRUE(noCountry.has_value());
    EXPECT_EQ(noCountry->countryCode, "SA");
    EXPECT_FALSE(ZatcaPartyAddress::fromJson("[1]").has_value());
    EXPECT_FALSE(ZatcaPartyAddress::fromJson(R"({"street":"S"})").has_value());
}

}  // namespace
