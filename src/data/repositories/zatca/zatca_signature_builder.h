#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

// What one signature needs. The key exists only in memory and in the secure store: the copy held
// here is overwritten when it goes, unless another holder still shares the text.
struct ZatcaSignatureInputs {
    QString certificateBase64;
    QString privateKeyPem;
    QString issuerName;
    QString serialNumber;

    ~ZatcaSignatureInputs();
};

// A small element tree for the signature block: an element holds a text or child elements.
struct ZatcaXmlElement {
    QByteArray qualifiedName;
    QList<QPair<QByteArray, QString>> attributes;
    std::optional<QString> text;
    std::vector<ZatcaXmlElement> children;
};

// The XAdES signature block (ds:Signature) of a signed e-invoice.
class ZatcaSignatureBuilder {
public:
    // The ds:Signature element as text, for the unsigned invoice `invoiceXml`. Deterministic:
    // the same document, inputs and time give the same bytes.
    static QString build(const ZatcaSignatureInputs& inputs, const QString& invoiceXml, const QDateTime& signingTime);

    // The text the signed-properties digest is taken over: each element declares the namespace
    // of every prefix it uses unless an ancestor already did.
    static QString serializeLikeDom4j(const ZatcaXmlElement& element);

    // Base64 of the lowercase hexadecimal SHA-256 digest of the text's UTF-8 bytes.
    static QString hexDigestBase64(const QString& text);
    static QString timestamp(const QDateTime& time);
};
