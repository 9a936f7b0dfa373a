#pragma once

#include "core/platform/secure_store.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

// A gateway address in the preferences that is not an https address with a host. It is never
// used: signed invoices and certificate secrets travel only over verified TLS.
class ZatcaGatewayAddressRefused : public std::runtime_error {
public:
    explicit ZatcaGatewayAddressRefused(QString address);
    const QString& address() const { return address_; }

private:
    QString address_;
};

// The tax authority gateway's origin as the interface preferences may set it (it is not a secret,
// and a test or a private relay may need another one). Unset or blank means the built-in origin.
class ZatcaGatewayAddressSetting {
public:
    static QString key() { return QStringLiteral("zatca.gatewayAddress"); }

    // The stored address, or none when unset or blank; a value that is not https fails with
    // ZatcaGatewayAddressRefused. Failures of the store itself reach the caller.
    static std::optional<QUrl> read(SecureStore& preferences);
    // Whether `address` may serve as the gateway's origin.
    static bool accepts(const QUrl& address);
};
