/*
 * Produces the ds:Signature block of an invoice as XML text. build hashes the invoice, digests the
 * certificate and the signed properties, places the digests in ds:SignedInfo and signs the invoice
 * hash with the private key. The nested parts are trees of ZatcaXmlElement with two writers: write
 * sends a tree to the ZatcaXmlWriter for the output, while writeDom4j makes the text that is
 * digested. Both must be given the same properties tree, or the digest no longer describes what is
 * in the block.
 */
#include "data/repositories/zatca/zatca_signature_builder.h"

#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_ecdsa.h"
#include "data/repositories/zatca/zatca_xml.h"

#include <QCryptographicHash>

#include <set>
#include <stdexcept>

namespace {

// The ds and xades namespaces are used by build for the output and by namespaceOf for the digested
// text, so changing one alters the properties digest as well as the block.
const QString dsNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString xadesNamespace = QStringLiteral("http://uri.etsi.org/01903/v1.3.2#");
const QString sha256Method = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
const QString c14n11Method = QStringLiteral("http://www.w3.org/2006/12/xml-c14n11");
const QString ecdsaMethod = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256");
const QString xpathFilter = QStringLiteral("http://www.w3.org/TR/1999/REC-xpath-19991116");
const QString signedPropertiesType = QStringLiteral("http://uri.etsi.org/01903#SignedProperties");

// Text stays nullopt here, not empty, because writeDom4j closes an element in its start tag only
// when it has neither text nor children.
ZatcaXmlElement element(const char* name, QList<QPair<QByteArray, QString>> attributes = {},
                        std::vector<ZatcaXmlElement> children = {}) {
    return {name, std::move(attributes), std::nullopt, std::move(children)};
}

ZatcaXmlElement textElement(const char* name, const QString& text) { return {name, {}, text, {}}; }

ZatcaXmlElement digestMethod() { return element("ds:DigestMethod", {{"Algorithm", sha256Method}}); }

// The Id is the target of the second reference in signedInfo, so the two strings must change
// together. Element order matters too, since the digest is taken over the serialized text.
ZatcaXmlElement signedProperties(const QString& certificateDigest, const ZatcaSignatureInputs& inputs,
                                 const QDateTime& signingTime) {
    return element(
        "xades:SignedProperties", {{"Id", QStringLiteral("xadesSignedProperties")}},
        {element("xades:SignedSignatureProperties", {},
                 {textElement("xades:SigningTime", ZatcaSignatureBuilder::timestamp(signingTime)),
                  element("xades:SigningCertificate", {},
                          {element("xades:Cert", {},
                                   {element("xades:CertDigest", {},
                                            {digestMethod(), textElement("ds:DigestValue", certificateDigest)}),
                                    element("xades:IssuerSerial", {},
                                            {textElement("ds:X509IssuerName", inputs.issuerName),
                                             textElement("ds:X509SerialNumber", inputs.serialNumber)})})})})});
}

ZatcaXmlElement xpathTransform(const QString& expression) {
    return element("ds:Transform", {{"Algorithm", xpathFilter}}, {textElement("ds:XPath", expression)});
}

// Holds the two digests: the invoice's and that of the signed properties. The transforms only
// declare which parts the invoice hash leaves out; the hashing itself is done by ZatcaHashChain,
// so editing an expression here does not change the hash. The QR entry has to be left out because
// the QR code itself contains the invoice hash.
ZatcaXmlElement signedInfo(const QString& invoiceHash, const QString& propertiesDigest) {
    return element(
        "ds:SignedInfo", {},
        {element("ds:CanonicalizationMethod", {{"Algorithm", c14n11Method}}),
         element("ds:SignatureMethod", {{"Algorithm", ecdsaMethod}}),
         element("ds:Reference", {{"Id", QStringLiteral("invoiceSignedData")}, {"URI", QString()}},
                 {element("ds:Transforms", {},
                          {xpathTransform(QStringLiteral("not(//ancestor-or-self::ext:UBLExtensions)")),
                           xpathTransform(QStringLiteral("not(//ancestor-or-self::cac:Signature)")),
                           xpathTransform(QStringLiteral(
                               "not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])")),
                           element("ds:Transform", {{"Algorithm", c14n11Method}})}),
                  digestMethod(), textElement("ds:DigestValue", invoiceHash)}),
         element("ds:Reference", {{"Type", signedPropertiesType}, {"URI", QStringLiteral("#xadesSignedProperties")}},
                 {digestMethod(), textElement("ds:DigestValue", propertiesDigest)})});
}

// Adds no namespace declarations of its own; the prefixes are covered by the xmlns attributes that
// build puts on ds:Signature.
void write(ZatcaXmlWriter& w, const ZatcaXmlElement& e) {
    w.start(e.qualifiedName);
    for (const auto& [name, value] : e.attributes) w.attribute(name, value);
    if (e.text) w.text(*e.text);
    for (const auto& child : e.children) write(w, child);
    w.end();
}

QString escapeDom4j(const QString& text) {
    QString out = text;
    // The ampersand must be replaced first. Done last, it would escape the entities just written
    // and turn "<" into "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString prefixOf(const QByteArray& qualifiedName) {
    const qsizetype colon = qualifiedName.indexOf(':');
    return colon < 0 ? QString() : QString::fromUtf8(qualifiedName.left(colon));
}

QString namespaceOf(const QString& prefix) {
    if (prefix == QLatin1String("ds")) return dsNamespace;
    if (prefix == QLatin1String("xades")) return xadesNamespace;
    throw std::invalid_argument("prefix: no namespace is known for this prefix in the signature block");
}

// Writes an element with a declaration for each prefix that no ancestor has declared. The set is
// passed by value, so a declaration reaches descendants but not siblings: ds:DigestMethod and
// ds:DigestValue under xades:CertDigest each get their own xmlns:ds. Passing it by reference would
// drop the second one and change the digest.
void writeDom4j(QString& out, const ZatcaXmlElement& e, std::set<QString> declared) {
    out += u'<' + QString::fromUtf8(e.qualifiedName);
    QStringList prefixes;
    if (const QString own = prefixOf(e.qualifiedName); !own.isEmpty()) prefixes << own;
    for (const auto& attribute : e.attributes) {
        const QString prefix = prefixOf(attribute.first);
        if (!prefix.isEmpty() && prefix != QLatin1String("xmlns")) prefixes << prefix;
    }
    for (const auto& prefix : prefixes) {
        if (declared.contains(prefix)) continue;
        out += QStringLiteral(" xmlns:") + prefix + QStringLiteral("=\"") + namespaceOf(prefix) + u'"';
        declared.insert(prefix);
    }
    for (const auto& [name, value] : e.attributes) {
        // Explicit xmlns attributes are skipped because the loop above writes the declarations
        // itself.
        if (name == "xmlns" || prefixOf(name) == QLatin1String("xmlns")) continue;
        QString escaped = escapeDom4j(value);
        escaped.replace(u'"', QStringLiteral("&quot;"));
        out += u' ' + QString::fromUtf8(name) + QStringLiteral("=\"") + escaped + u'"';
    }
    // No whitespace is added anywhere, and an element with an empty but present text still gets
    // separate start and end tags.
    if (!e.text && e.children.empty()) {
        out += QStringLiteral("/>");
        return;
    }
    out += u'>';
    if (e.text) out += escapeDom4j(*e.text);
    for (const auto& child : e.children) writeDom4j(out, child, declared);
    out += QStringLiteral("</") + QString::fromUtf8(e.qualifiedName) + u'>';
}

}  // namespace

// Converts to UTC before printing but adds no zone suffix: 02:30 on 1 January at +03:00 becomes
// 23:30 on 31 December.
QString ZatcaSignatureBuilder::timestamp(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(utc.date().year(), 4, 10, QLatin1Char('0'))
        .arg(utc.date().month(), 2, 10, QLatin1Char('0'))
        .arg(utc.date().day(), 2, 10, QLatin1Char('0'))
        .arg(utc.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(utc.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(utc.time().second(), 2, 10, QLatin1Char('0'));
}

// Encodes the hexadecimal text of the hash, not its raw bytes: 32 hash bytes become 64 hex
// characters and then 88 base64 characters. Encoding the raw bytes would give 44 and a different
// value.
QString ZatcaSignatureBuilder::hexDigestBase64(const QString& text) {
    const QByteArray hex = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hex.toBase64());
}

QString ZatcaSignatureBuilder::serializeLikeDom4j(const ZatcaXmlElement& element) {
    QString out;
    writeDom4j(out, element, {});
    return out;
}

// The inputs carry the private key as text, so it is handed to the wipe helper before the string
// is released.
ZatcaSignatureInputs::~ZatcaSignatureInputs() { zatcaWipeUnsharedText(privateKeyPem); }

QString ZatcaSignatureBuilder::build(const ZatcaSignatureInputs& inputs, const QString& invoiceXml,
                                     const QDateTime& signingTime) {
    const QString invoiceHash = ZatcaHashChain::hashInvoiceXml(invoiceXml);
    const QString certificateDigest = hexDigestBase64(inputs.certificateBase64);
    // This one tree is both digested and written out below, which keeps issuer, serial number and
    // signing time identical in the two.
    const ZatcaXmlElement properties = signedProperties(certificateDigest, inputs, signingTime);
    const QString propertiesDigest = hexDigestBase64(serializeLikeDom4j(properties));
    const ZatcaXmlElement info = signedInfo(invoiceHash, propertiesDigest);

    const ZatcaSecretScalar key = ZatcaEcdsa::privateScalarFromPem(inputs.privateKeyPem);
    // The signature is made over the invoice hash, decoded from base64 to bytes, and not over the
    // ds:SignedInfo element.
    const QByteArray signature = ZatcaEcdsa::sign(QByteArray::fromBase64(invoiceHash.toLatin1()), key);

    ZatcaXmlWriter w;
    w.start("ds:Signature");
    w.attribute("Id", QByteArray("signature"));
    // Both namespaces are declared on the root because write emits prefixed names without
    // declaring them.
    w.attribute("xmlns:ds", dsNamespace);
    w.attribute("xmlns:xades", xadesNamespace);
    write(w, info);
    w.textElement("ds:SignatureValue", QString::fromLatin1(signature.toBase64()));
    w.start("ds:KeyInfo");
    w.start("ds:X509Data");
    w.textElement("ds:X509Certificate", inputs.certificateBase64);
    w.end();
    w.end();
    w.start("ds:Object");
    w.start("xades:QualifyingProperties");
    // Repeats the Id given to ds:Signature above, tying the properties to this signature.
    w.attribute("Target", QByteArray("signature"));
    write(w, properties);
    w.end();
    w.end();
    w.end();
    return w.toString();
}
