/*
 * Extracts the issuer name, serial number, public key and signature bits from a base64 X.509
 * certificate. fromBase64 decodes the text, parseNode turns the DER into a tree, and the fields
 * are then picked by position, with tag and count checks before each is used. The tree's elements
 * are views into the decoded bytes, so that buffer has to live until the results are copied out.
 * Helpers turn the issuer into readable text and the serial into decimal.
 */
#include "data/repositories/zatca/zatca_certificate_info.h"

#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <vector>

namespace {

struct Node {
    DerElement element;
    std::vector<Node> children;
};

// Bounds the recursion of parseNode. The outermost element is at depth 0, so constructed elements
// may sit at depths 0 to 31 and one at 32 is refused, while a primitive there is still accepted.
constexpr int maxDepth = 32;

// RFC 5280 allows a serial of at most 20 octets; its DER INTEGER may add one zero octet for the sign.
constexpr qsizetype maxSerialOctets = 20;

// 20 octets pass whatever they hold; 21 pass only when the first is zero. Empty content also
// passes, so the caller has to refuse it separately.
bool isSerialWithinLimit(const QByteArray& content) {
    if (content.size() <= maxSerialOctets) return true;
    return content.size() == maxSerialOctets + 1 && content.at(0) == '\0';
}

Node parseNode(const DerElement& element, int depth) {
    Node node{element, {}};
    // Descends into SEQUENCE, SET and constructed context-specific tags: 0xA3 & 0xE0 is 0xA0, so
    // [3] is opened, while 0x80 is not. Other elements keep their content and have no children.
    const bool constructed = element.tag == 0x30 || element.tag == 0x31 || (element.tag & 0xE0) == 0xA0;
    if (!constructed) return node;
    if (depth >= maxDepth) throw ZatcaFormatError(QStringLiteral("DER elements are nested too deeply"));
    DerReader reader(element.content);
    while (!reader.atEnd()) node.children.push_back(parseNode(reader.readElement(), depth + 1));
    return node;
}

QString attributeName(const QString& oid) {
    static const QHash<QString, QString> names{
        {QStringLiteral("2.5.4.3"), QStringLiteral("CN")},
        {QStringLiteral("2.5.4.6"), QStringLiteral("C")},
        {QStringLiteral("2.5.4.7"), QStringLiteral("L")},
        {QStringLiteral("2.5.4.8"), QStringLiteral("ST")},
        {QStringLiteral("2.5.4.10"), QStringLiteral("O")},
        {QStringLiteral("2.5.4.11"), QStringLiteral("OU")},
        {QStringLiteral("0.9.2342.19200300.100.1.25"), QStringLiteral("DC")},
        {QStringLiteral("0.9.2342.19200300.100.1.1"), QStringLiteral("UID")},
        {QStringLiteral("1.2.840.113549.1.9.1"), QStringLiteral("E")},
    };
    return names.value(oid, oid);
}

QString attributeValue(const DerElement& value) {
    switch (value.tag) {
    case 0x0C: return QString::fromUtf8(value.content);
    // PrintableString, IA5String and TeletexString are read one byte per character.
    case 0x13:
    case 0x16:
    case 0x14: return QString::fromLatin1(value.content);
    default: return QString::fromUtf8(value.content);  // malformed sequences become U+FFFD
    }
}

QString distinguishedName(const Node& issuer) {
    QStringList pairs;
    for (const Node& rdn : issuer.children) {
        if (rdn.element.tag != 0x31) continue;
        for (const Node& attribute : rdn.children) {
            // An attribute is a SEQUENCE of an OID and a value. Entries of another shape are
            // skipped, so an odd issuer yields a shorter name, not a failure.
            if (attribute.element.tag != 0x30 || attribute.children.size() < 2 || attribute.children[0].element.tag != 0x06)
                continue;
            pairs << attributeName(ZatcaCertificateInfo::dottedOid(attribute.children[0].element.content)) + u'='
                         + attributeValue(attribute.children[1].element);
        }
    }
    // A certificate holding C=SA, O=X, CN=Y gives "CN=Y, O=X, C=SA". The flat list is reversed, so
    // attributes sharing one SET change order as well.
    std::reverse(pairs.begin(), pairs.end());
    return pairs.join(QStringLiteral(", "));
}

// A set top bit means a negative number, so 2 to the power of the bit count is subtracted: FF is
// 255 - 256 = -1, while 00 80 stays 128. The content must not be empty, since its first byte is
// read.
QString signedDecimal(const QByteArray& twosComplement) {
    BigInt value = Der::unsignedValue(twosComplement);
    if (static_cast<unsigned char>(twosComplement[0]) & 0x80) value -= BigInt(1) << (8 * twosComplement.size());
    return bigIntToString(value);
}

}  // namespace

QString ZatcaCertificateInfo::dottedOid(const QByteArray& content) {
    if (content.isEmpty()) return QString();
    QStringList arcs;
    quint64 arc = 0;
    bool first = true;
    bool pending = false;
    for (const char byte : content) {
        const auto b = static_cast<unsigned char>(byte);
        // Refused before the next seven bits would not fit, so no arc is ever a big number.
        if (arc > std::numeric_limits<quint64>::max() >> 7) {
            throw ZatcaOversizedFieldError(ZatcaMaterial::certificate,
                                           QStringLiteral("An object identifier arc is larger than 64 bits"));
        }
        // Each byte adds seven bits, and its high bit says that more follow: 86 48 gives 6 * 128 +
        // 72 = 840.
        arc = (arc << 7) | (b & 0x7F);
        pending = true;
        if (b & 0x80) continue;
        if (first) {
            const quint64 top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            arcs << QString::number(top) << QString::number(arc - 40 * top);
            first = false;
        } else {
            arcs << QString::number(arc);
        }
        arc = 0;
        pending = false;
    }
    if (pending) arcs << QString::number(arc);  // a truncated last arc: shown as read
    return arcs.join(u'.');
}

ZatcaCertificateInfo ZatcaCertificateInfo::fromBase64(const QString& text) {
    static const QRegularExpression armour(QStringLiteral("-----(BEGIN|END) CERTIFICATE-----"));
    const auto decoded = Der::fromArmouredBase64(text, armour);
    if (!decoded)
        throw ZatcaFormatError(QStringLiteral("Certificate is not valid base64: invalid character or padding"));

    Node certificate;
    // Covers the whole recursive parse, so the nesting failure from parseNode gets this prefix
    // too. The field checks further down keep their own messages.
    try {
        DerReader reader(*decoded);
        const DerElement top = reader.readElement();
        if (top.tag != 0x30)
            throw ZatcaFormatError(QStringLiteral("the first element has tag 0x%1").arg(top.tag, 2, 16, QLatin1Char('0')));
        certificate = parseNode(top, 0);
    } catch (const ZatcaFormatError& error) {
        throw ZatcaFormatError(QStringLiteral("Certificate is not a DER SEQUENCE: ") + error.message());
    }

    if (certificate.children.empty() || certificate.children[0].element.tag != 0x30)
        throw ZatcaFormatError(QStringLiteral("Certificate has no TBSCertificate"));
    const Node& tbs = certificate.children[0];
    // The version is an optional [0] element at the front, and v shifts the later positions past
    // it. With it, serial, issuer and key are at 1, 3 and 6; without it, at 0, 2 and 5.
    const std::size_t v = !tbs.children.empty() && tbs.children[0].element.tag == 0xA0 ? 1 : 0;
    // Covers both the serial and the issuer position; the key, three places further on, has its
    // own check and message.
    if (tbs.children.size() <= v + 2) throw ZatcaFormatError(QStringLiteral("TBSCertificate is truncated"));
    const DerElement& serial = tbs.children[v].element;
    if (serial.tag != 0x02 || serial.content.isEmpty())
        throw ZatcaFormatError(QStringLiteral("Certificate serial number is not an INTEGER"));
    // Checked before the conversion to decimal, so the big number never exceeds 21 octets.
    if (!isSerialWithinLimit(serial.content))
        throw ZatcaOversizedFieldError(ZatcaMaterial::certificate, QStringLiteral("Certificate serial number is longer than 20 octets"));
    const Node& issuer = tbs.children[v + 2];
    if (issuer.element.tag != 0x30) throw ZatcaFormatError(QStringLiteral("Certificate issuer is not a Name"));
    if (tbs.children.size() <= v + 5) throw ZatcaFormatError(QStringLiteral("TBSCertificate has no SubjectPublicKeyInfo"));
    const DerElement& spki = tbs.children[v + 5].element;
    if (spki.tag != 0x30) throw ZatcaFormatError(QStringLiteral("SubjectPublicKeyInfo is not a SEQUENCE"));
    if (certificate.children.size() < 3) throw ZatcaFormatError(QStringLiteral("Certificate has no signatureValue"));
    const DerElement& signature = certificate.children[2].element;
    // The first octet of a BIT STRING counts unused bits and is dropped from the result, so at
    // least that octet has to be there.
    if (signature.tag != 0x03 || signature.content.isEmpty())
        throw ZatcaFormatError(QStringLiteral("Certificate signatureValue is not a BIT STRING"));

    // The elements view `decoded`: the result takes copies of its own.
    return {distinguishedName(issuer), signedDecimal(serial.content), QByteArray(spki.whole.constData(), spki.whole.size()),
            QByteArray(signature.content.constData() + 1, signature.content.size() - 1)};
}
