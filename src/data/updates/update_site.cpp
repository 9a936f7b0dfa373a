/*
 * Builds the two https addresses of the update site from a host name and throws for a host that
 * would change their shape. The built-in host and the stored preference go through the same check
 * in onHost.
 */
#include "data/updates/update_site.h"

#include <algorithm>

UpdateSiteRefused::UpdateSiteRefused(QString host)
    : std::runtime_error("The update site must be a web host name"), host_(std::move(host)) {}

UpdateSite UpdateSite::builtIn() { return onHost(QStringLiteral("www.kelvaro.com")); }

UpdateSite UpdateSite::onHost(const QString& host) {
    static const QString forbidden = QStringLiteral("/\\?#@ \t\r\n");
    const bool hasForbidden = std::any_of(host.begin(), host.end(), [](QChar c) { return forbidden.contains(c); });
    // StrictMode makes the parser refuse what the character list lets through, such as
    // "example.com:abc", whose port is not a number.
    const QUrl origin(QStringLiteral("https://") + host, QUrl::StrictMode);
    if (host.isEmpty() || hasForbidden || !origin.isValid() || origin.host().isEmpty() || !origin.path().isEmpty()) {
        throw UpdateSiteRefused(host);
    }
    QUrl latest = origin;
    latest.setPath(QStringLiteral("/kelvaro/latest.json"));
    QUrl download = origin;
    download.setPath(QStringLiteral("/kelvaro/download"));
    return UpdateSite(latest, download);
}

std::optional<UpdateSite> UpdateSiteSetting::read(SecureStore& preferences) {
    const std::optional<QString> stored = preferences.read(key());
    if (!stored || stored->trimmed().isEmpty()) return std::nullopt;
    return UpdateSite::onHost(stored->trimmed());
}
