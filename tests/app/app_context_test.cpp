#include "app/app_context.h"

#include "core/errors/friendly_error_message.h"
#include "data/repositories/zatca/zatca_gateway_address.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"

#include <gtest/gtest.h>

namespace {

TEST(AppContextTest, TheGatewayAddressSettingIsUsedOnlyWhenItIsHttps) {
    const QUrl builtIn = ZatcaApiClientOptions().baseAddress;
    ASSERT_EQ(builtIn, QUrl(QStringLiteral("https://gw-fatoora.zatca.gov.sa")));
    struct Case {
        std::optional<QString> stored;
        // The address the clients use afterwards; none when the value is refused.
        std::optional<QString> used;
    };
    const std::vector<Case> cases{
        {std::nullopt, builtIn.toString()},
        {QStringLiteral("   "), builtIn.toString()},
        {QStringLiteral(" https://relay.example.test:8443 "), QStringLiteral("https://relay.example.test:8443")},
        {QStringLiteral("http://relay.example.test"), std::nullopt},
        {QStringLiteral("HTTP://relay.example.test"), std::nullopt},
        {QStringLiteral("ftp://relay.example.test"), std::nullopt},
        {QStringLiteral("relay.example.test"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https://user:pass@relay.example.test"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(unset)")).toStdString());
        TempFolders temp;
        QMap<QString, QString> entries;
        if (c.stored) entries.insert(ZatcaGatewayAddressSetting::key(), *c.stored);
        AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>(entries));
        if (c.used) {
            context.applyZatcaGatewayAddressSetting();
            EXPECT_EQ(context.zatcaApiClientOptions().baseAddress.toString(), *c.used);
            EXPECT_EQ(context.zatcaApiClientFactory()(ZatcaApiEnvironment::simulation)->endpoint(QStringLiteral("/compliance")).host(),
                      QUrl(*c.used).host());
            continue;
        }
        try {
            context.applyZatcaGatewayAddressSetting();
            ADD_FAILURE() << "not refused";
        } catch (const ZatcaGatewayAddressRefused& refused) {
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, refused),
                      QStringLiteral("The ZATCA gateway address \"") + c.stored->trimmed() +
                          QStringLiteral("\" is not an https address, so it is not used."));
            EXPECT_TRUE(friendlyErrorMessage(AppLanguage::arabic, refused).startsWith(QStringLiteral("عنوان بوابة زاتكا")));
        }
        // The refused value is not used: the clients keep the built-in address.
        EXPECT_EQ(context.zatcaApiClientOptions().baseAddress, builtIn);
    }
}

}  // namespace
