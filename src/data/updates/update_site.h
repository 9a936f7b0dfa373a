#pragma once

#include "core/platform/secure_store.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

// A web host in the preferences that cannot be the update site: not a bare host name with an
// optional port. It is never used.
class UpdateSiteRefused : public std::runtime_error {
public:
    explicit UpdateSiteRefused(QString host);
    const QString& host() const { return host_; }

private:
    QString host_;
};

// The maker's web host that publishes the latest version and the download page. Both addresses
// are https on that one host, with fixed paths; nothing the host answers can change them.
class UpdateSite {
public:
    // The site on the program's own web host.
    static UpdateSite builtIn();
    // The site on `host` ("example.com" or "example.com:8443"); throws UpdateSiteRefused for
    // anything else (a scheme, a path, user details, spaces).
    static UpdateSite onHost(const QString& host);

    // https://<host>/kelvaro/latest.json
    const QUrl& latestAddress() const { return latestAddress_; }
    // https://<host>/kelvaro/download
    const QUrl& downloadPage() const { return downloadPage_; }
    // The bare host name the user is told about, without port.
    QString hostName() const { return latestAddress_.host(); }

    bool operator==(const UpdateSite&) const = default;

private:
    UpdateSite(QUrl latestAddress, QUrl downloadPage)
        : latestAddress_(std::move(latestAddress)), downloadPage_(std::move(downloadPage)) {}

    QUrl latestAddress_;
    QUrl downloadPage_;
};

// The update site's web host as the interface preferences may set it (a mirror, or a test's
// stand-in). Unset or blank means the built-in host.
class UpdateSiteSetting {
public:
    static QString key() { return QStringLiteral("updates.webHost"); }

    // The site on the stored host, or none when unset or blank; a stored value that is not a host
    // fails with UpdateSiteRefused. Failures of the store itself reach the caller.
    static std::optional<UpdateSite> read(SecureStore& preferences);
};
