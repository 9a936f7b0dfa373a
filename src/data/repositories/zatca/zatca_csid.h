#pragma once

#include <QByteArray>
#include <QString>

// A certificate the authority issued (compliance or production) with the secret that pairs with
// it. The token and the secret live only in memory and in the secret store; they are never shown
// or logged.
struct ZatcaCsid {
    // The authority's request id, kept as text.
    QString requestId;
    // The base64 text of the certificate's base64 text, as the gateway issues it.
    QString binarySecurityToken;
    QString secret;

    // The certificate as base64 DER: the token decoded once.
    QString certificateBase64() const {
        return QString::fromUtf8(QByteArray::fromBase64(binarySecurityToken.toUtf8()));
    }
    // The Basic authorization the gateway expects with this certificate.
    QString basicAuthorization() const {
        return QStringLiteral("Basic ") + QString::fromLatin1((binarySecurityToken + u':' + secret).toUtf8().toBase64());
    }

    bool operator==(const ZatcaCsid&) const = default;
};
