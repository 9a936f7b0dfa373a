#pragma once

#include <QString>

// A certificate the gateway issued (compliance or production) with the secret that pairs with it
// for Basic authorisation. The secret lives only in memory and in the secure store: nothing here
// prints it.
struct ZatcaCsid {
    QString requestId;
    // Base64 of the certificate's base64 DER text, as the gateway issues it.
    QString binarySecurityToken;
    QString secret;

    // The certificate as base64 DER: the token decoded once.
    QString certificateBase64() const;
    // "Basic " and base64 of token + ":" + secret.
    QString basicAuthorization() const;

    bool operator==(const ZatcaCsid&) const = default;
};
