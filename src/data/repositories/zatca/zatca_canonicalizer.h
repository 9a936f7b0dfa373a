#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

// The canonical form the invoice hash is taken over: the document without its signature
// extensions, signature reference and QR reference, written as inclusive canonical XML.
class ZatcaCanonicalizer {
public:
    // UTF-8 bytes of the canonical form of `xml` with the three excluded parts removed.
    static QByteArray canonicalizeForHashing(const QString& xml);
    // UTF-8 bytes of the canonical form of a parsed document, nothing removed.
    static QByteArray canonicalize(const xmlDoc* document);
};

// Invoice hashes: base64 of the SHA-256 digest of the canonical form.
class ZatcaHashChain {
public:
    static QString hashInvoiceXml(const QString& xml);
    // The previous-invoice hash of a chain's first invoice, as the authority publishes it.
    static QString genesisHash();
};
