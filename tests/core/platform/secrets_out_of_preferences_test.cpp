#include "core/platform/in_memory_secret_store.h"
#include "core/platform/secrets_out_of_preferences.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

TEST(SecretsOutOfPreferences, MovesEInvoicingEntriesIntoTheSecretStoreAndLeavesPreferencesAlone) {
    InMemorySecureStore preferences({{"ui.locale", "ar"},
                                     {"kelvaro.zatca.company.3", "record"},
                                     {"kelvaro.zatca.chain.3.production", R"({"icv":9,"hash":"old"})"}});
    InMemorySecretStore secrets({{"kelvaro.zatca.chain.3.production", R"({"icv":12,"hash":"newer"})"}});
    EXPECT_EQ(moveSecretsOutOfPreferences(preferences, secrets), 2);
    EXPECT_EQ(preferences.readAll(), (QMap<QString, QString>{{"ui.locale", "ar"}}));
    EXPECT_EQ(secrets.read("kelvaro.zatca.company.3"), "record");
    EXPECT_EQ(secrets.read("kelvaro.zatca.chain.3.production"), R"({"icv":12,"hash":"newer"})");

    // Nothing to move: the secret store is not even asked (a locked file would ask for its passphrase).
    secrets.setFailing(true);
    EXPECT_EQ(moveSecretsOutOfPreferences(preferences, secrets), 0);

    // A secret store that fails keeps the entry in the preferences, to be moved on a later start.
    preferences.write("kelvaro.zatca.company.4", "record 4");
    EXPECT_THROW(moveSecretsOutOfPreferences(preferences, secrets), SecretStoreException);
    EXPECT_EQ(preferences.read("kelvaro.zatca.company.4"), "record 4");
}
