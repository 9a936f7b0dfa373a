/*
 * Checks how UpdateSite builds its two addresses from a host, which host texts it refuses, and how
 * UpdateSiteSetting reads a host from a secure store. The setting goes through the same refusal
 * rules as onHost, but trims blanks first.
 */
#include "data/updates/update_site.h"

#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateSite, PutsBothFixedPathsOnTheOneHttpsHost) {
    // Each row holds the host as given, the two addresses and the bare name. The host is
    // lowercased; the port stays in the addresses but is left out of the name.
    const std::vector<std::tuple<QString, QString, QString, QString>> cases = {
        {"example.com", "https://example.com/kelvaro/latest.json", "https://example.com/kelvaro/download", "example.com"},
        {"Updates.Example.COM", "https://updates.example.com/kelvaro/latest.json",
         "https://updates.example.com/kelvaro/download", "updates.example.com"},
        {"127.0.0.1:8443", "https://127.0.0.1:8443/kelvaro/latest.json", "https://127.0.0.1:8443/kelvaro/download",
         "127.0.0.1"},
    };
    for (const auto& [host, latest, download, name] : cases) {
        const UpdateSite site = UpdateSite::onHost(host);
        EXPECT_EQ(site.latestAddress().toString(), latest);
        EXPECT_EQ(site.downloadPage().toString(), download);
        EXPECT_EQ(site.hostName(), name);
    }
    // The built-in host is not spelled out, so changing it does not break this test.
    const UpdateSite builtIn = UpdateSite::builtIn();
    EXPECT_EQ(builtIn.latestAddress().scheme(), QStringLiteral("https"));
    EXPECT_EQ(builtIn.latestAddress().path(), QStringLiteral("/kelvaro/latest.json"));
    EXPECT_EQ(builtIn.downloadPage().host(), builtIn.latestAddress().host());
}

TEST(UpdateSite, RefusesAnythingButAHostWithAnOptionalPort) {
    // A line break or blank at either end is refused too, not trimmed.
    for (const QString& host : QStringList{"", "http://example.com", "https://example.com", "example.com/other", "example.com?x=1",
                                "example.com#top", "user@example.com", "user:pw@example.com", "exa mple.com",
                                "example.com:port", "example.com\\x", " example.com", "example.com\n"}) {
        EXPECT_THROW(UpdateSite::onHost(host), UpdateSiteRefused) << host.toStdString();
    }
}

TEST(UpdateSite, TheSettingNamesTheHostOrLeavesTheBuiltInOne) {
    InMemorySecureStore unset;
    EXPECT_EQ(UpdateSiteSetting::read(unset), std::nullopt);
    InMemorySecureStore blank({{UpdateSiteSetting::key(), QStringLiteral("   ")}});
    EXPECT_EQ(UpdateSiteSetting::read(blank), std::nullopt);
    InMemorySecureStore mirror({{UpdateSiteSetting::key(), QStringLiteral("  mirror.example.org ")}});
    EXPECT_EQ(UpdateSiteSetting::read(mirror), UpdateSite::onHost(QStringLiteral("mirror.example.org")));
    // A bad setting throws instead of falling back to the built-in host, so the mistake does not
    // pass unnoticed.
    InMemorySecureStore plain({{UpdateSiteSetting::key(), QStringLiteral("http://mirror.example.org")}});
    EXPECT_THROW(UpdateSiteSetting::read(plain), UpdateSiteRefused);
}

}  // namespace
