#pragma once

#include <QByteArray>
#include <QString>

// What an e-invoice needs of the authority's X.509 certificate.
struct ZatcaCertificateInfo {
    // "CN=…, O=…, C=…": the issuer's attributes last first, unescaped; unknown attributes by dotted OID.
    QString issuerName;
    // The serial number in decimal: at most 20 octets, as RFC 5280 allows; a longer one is refused.
    QString serialNumber;
    // The DER of the SubjectPublicKeyInfo.
    QByteArray publicKey;
    // The signatureValue bits after the unused-bits byte.
    QByteArray publicKeySignature;

    // Reads base64 DER, with or without PEM armour and whitespace. Fails with a ZatcaFormatError
    // naming what is wrong.
    static ZatcaCertificateInfo fromBase64(const QString& text);

    // The dotted text of an OBJECT IDENTIFIER's content. An arc larger than 64 bits is refused
    // with a ZatcaOversizedFieldError.
    static QString dottedOid(const QByteArray& content);
};
