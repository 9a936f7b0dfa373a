#include "core/errors/friendly_error_message.h"
#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_ecdsa.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "data/repositories/zatca/zatca_signature_builder.h"
// Both kinds of signing material in one file: a name defined twice with two bodies fails to build here.
#include "data/repositories/zatca/zatca_signing_credentials.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"
#include "support/zatca_fixtures.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <secp256k1.h>

namespace {

using namespace zatca_fixtures;

const BigInt curveOrder("0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");

QString keyPem(const char* name = "key.pem") { return QString::fromLatin1(OpenSslMaterial::instance().file(name)); }

std::pair<BigInt, BigInt> rs(const QByteArray& der) {
    DerReader sequence = DerReader(der).readSequence();
    const BigInt r = sequence.readInteger();
    const BigInt s = sequence.readInteger();
    EXPECT_TRUE(sequence.atEnd());
    return {r, s};
}

// openssl verifies the signature over the raw message bytes with the key's public half.
bool opensslVerifies(const QByteArray& message, const QByteArray& signatureDer) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write("msg.bin", message);
    write("sig.der", signatureDer);
    const ToolResult result = runTool("openssl", {"dgst", "-sha256", "-verify", OpenSslMaterial::instance().path("pub.pem"),
                                                  "-signature", dir.filePath("sig.der"), dir.filePath("msg.bin")});
    return result.exitCode == 0 && result.out.contains("Verified OK");
}

// libsecp256k1's signature of the same digest: always in the lower half.
std::pair<BigInt, BigInt> libsecp256k1Signature(const QByteArray& message, const QByteArray& scalar) {
    const QByteArray digest = QCryptographicHash::hash(message, QCryptographicHash::Sha256);
    secp256k1_context* context = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
    secp256k1_ecdsa_signature signature;
    EXPECT_EQ(secp256k1_ecdsa_sign(context, &signature, reinterpret_cast<const unsigned char*>(digest.constData()),
                                   reinterpret_cast<const unsigned char*>(scalar.constData()), nullptr, nullptr),
              1);
    unsigned char compact[64];
    secp256k1_ecdsa_signature_serialize_compact(context, compact, &signature);
    secp256k1_context_destroy(context);
    return {Der::unsignedValue(QByteArray(reinterpret_cast<const char*>(compact), 32)),
            Der::unsignedValue(QByteArray(reinterpret_cast<const char*>(compact + 32), 32))};
}

TEST(ZatcaEcdsaTest, SignaturesVerifyWithOpensslAndMatchLibsecp256k1) {
    const ZatcaSecretScalar key = ZatcaEcdsa::privateScalarFromPem(keyPem());
    bool sawUpperHalf = false;
    bool sawLowerHalf = false;
    for (int i = 0; i < 12; ++i) {
        const QByteArray message = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256);
        const QByteArray signature = ZatcaEcdsa::sign(message, key);
        EXPECT_EQ(signature, ZatcaEcdsa::sign(message, key));
        EXPECT_TRUE(opensslVerifies(message, signature)) << i;
        const auto [r, s] = rs(signature);
        const auto [r2, s2] = libsecp256k1Signature(message, key.bytes());
        EXPECT_EQ(r, r2);
        EXPECT_EQ(std::min(s, BigInt(curveOrder - s)), s2);
        // s is kept where it falls, the upper half included.
        if (s > curveOrder / 2) {
            sawUpperHalf = true;
            EXPECT_EQ(s, curveOrder - s2);
        } else {
            sawLowerHalf = true;
        }
    }
    EXPECT_TRUE(sawUpperHalf);
    EXPECT_TRUE(sawLowerHalf);
}

TEST(ZatcaEcdsaTest, SecOneAndPkcs8KeysGiveTheSameSignature) {
    const QByteArray message(32, '\x42');
    EXPECT_EQ(ZatcaEcdsa::sign(message, ZatcaEcdsa::privateScalarFromPem(keyPem())),
              ZatcaEcdsa::sign(message, ZatcaEcdsa::privateScalarFromPem(keyPem("key-pkcs8.pem"))));
}

TEST(ZatcaEcdsaTest, RefusesKeysItCannotUse) {
    const QByteArray scalar(32, '\x01');
    const QByteArray secp256k1 = Der::contextConstructed(0, {Der::objectIdentifier("1.3.132.0.10")});
    const std::vector<std::pair<QString, QString>> cases{
        {keyPem("p256.pem"), "The private key is not on the secp256k1 curve"},
        {keyPem("p256-pkcs8.pem"), "The private key is not on the secp256k1 curve"},
        {"-----BEGIN EC PRIVATE KEY-----\n!!!\n-----END EC PRIVATE KEY-----", "The private key is not valid base64"},
        {QString::fromLatin1(Der::sequence({Der::integer(2), Der::octetString(scalar)}).toBase64()),
         "Unrecognised EC private key structure (version 2)"},
        {QString::fromLatin1(Der::sequence({Der::integer(1), Der::octetString(QByteArray(32, '\0')), secp256k1}).toBase64()),
         "The private key is outside the range of a secp256k1 scalar"},
        {QString::fromLatin1(Der::sequence({Der::integer(1), Der::octetString(QByteArray(32, '\xff'))}).toBase64()),
         "The private key is outside the range of a secp256k1 scalar"},
        {QString::fromLatin1(QByteArray::fromHex("30820100020101").toBase64()), "DER element is longer than the data left"},
    };
    for (const auto& [pem, message] : cases) {
        try {
            ZatcaEcdsa::privateScalarFromPem(pem);
            ADD_FAILURE() << "read: " << message.toStdString();
        } catch (const ZatcaFormatError& error) {
            EXPECT_TRUE(error.message().startsWith(message)) << error.message().toStdString();
        }
    }
}

// The elements of a DER SEQUENCE, to rebuild altered copies.
QList<QByteArray> elementsOf(const QByteArray& der) {
    QList<QByteArray> elements;
    DerReader reader = DerReader(der).readSequence();
    while (!reader.atEnd()) elements << reader.rawElement();
    return elements;
}

QByteArray derOfPem(const QString& pem) {
    return QByteArray::fromBase64(pem.section("-----", 2, 2).toLatin1().simplified().replace(' ', ""));
}

TEST(ZatcaEcdsaTest, KeyFieldsLongerThanTheirStandardAreRefusedByTheirLength) {
    // openssl's own keys, altered field by field: SEC1 is version, key, [0] curve, [1] public key;
    // PKCS#8 is version, algorithm identifier, the SEC1 key in an OCTET STRING.
    const QList<QByteArray> sec1 = elementsOf(derOfPem(keyPem()));
    const QList<QByteArray> pkcs8 = elementsOf(derOfPem(keyPem("key-pkcs8.pem")));
    const auto altered = [](QList<QByteArray> elements, int index, const QByteArray& element) {
        elements[index] = element;
        return Der::sequence(elements);
    };
    const QByteArray longVersion = Der::tlv(0x02, QByteArray(2048, '\x01'));
    const QByteArray longArc = QByteArray(2047, '\xff') + '\x7f';
    const QByteArray ecPublicKey = Der::objectIdentifier("1.2.840.10045.2.1");
    struct Case {
        const char* name;
        QByteArray der;
        const char* message;  // the start of the error text
        bool oversized;       // told as a field far longer than keys allow
    };
    const std::vector<Case> cases{
        {"a SEC1 version of 2 KB", altered(sec1, 0, longVersion), "Unrecognised EC private key structure", true},
        {"a SEC1 version of nine octets", altered(sec1, 0, Der::integer(BigInt(1) << 64)), "Unrecognised EC private key structure",
         true},
        {"a PKCS#8 version of 2 KB", altered(pkcs8, 0, longVersion), "Unrecognised EC private key structure", true},
        {"a version of 2 KB inside PKCS#8", altered(pkcs8, 2, Der::octetString(altered(sec1, 0, longVersion))),
         "Unrecognised EC private key structure", true},
        {"an algorithm arc of 2 KB", altered(pkcs8, 1, Der::sequence({Der::tlv(0x06, "\x2a" + longArc)})),
         "The private key is not an EC key", false},
        {"a curve arc of 2 KB inside PKCS#8",
         altered(pkcs8, 1, Der::sequence({ecPublicKey, Der::tlv(0x06, "\x2b\x81\x04" + longArc)})),
         "The private key is not on the secp256k1 curve", false},
        {"a curve arc of 2 KB in SEC1", altered(sec1, 2, Der::contextConstructed(0, {Der::tlv(0x06, "\x2b" + longArc)})),
         "The private key is not on the secp256k1 curve", false},
    };
    const QString english = "The e-invoicing signing key holds a field far longer than keys allow, so it was not used. Nothing was changed.";
    const QString arabic = "مفتاح توقيع الفوترة الإلكترونية يحوي حقلًا أطول بكثير مما تسمح به المفاتيح، فلم يُستخدم. لم يتغير شيء.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ZatcaEcdsa::privateScalarFromDer(c.der);
            ADD_FAILURE() << "read";
        } catch (const ZatcaFormatError& error) {
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.message))) << error.message().left(200).toStdString();
            EXPECT_LT(error.message().size(), 100);
            const std::exception_ptr thrown = std::current_exception();
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, thrown) == english, c.oversized);
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, thrown) == arabic, c.oversized);
        }
    }
}

ZatcaSignatureInputs credentials() {
    const QString certificate = OpenSslMaterial::instance().certificateBase64();
    const auto info = ZatcaCertificateInfo::fromBase64(certificate);
    return {certificate, keyPem(), info.issuerName, info.serialNumber};
}

TEST(ZatcaSignatureBuilderTest, TheKeyTextIsOverwrittenByItsLastHolderOnly) {
    const QString pem = keyPem();
    ASSERT_FALSE(pem.isEmpty());

    // A copy only this string holds: every character becomes zero.
    QString alone = QString(pem.constData(), pem.size());
    ASSERT_TRUE(alone.isDetached());
    zatcaWipeUnsharedText(alone);
    EXPECT_EQ(alone, QString(pem.size(), QChar(0)));

    // A text still shared with another holder is that holder's to wipe: neither copy changes.
    QString shared = pem;
    zatcaWipeUnsharedText(shared);
    EXPECT_EQ(shared, pem);
    EXPECT_EQ(keyPem(), pem);

    // Inputs made from a shared key, as the signer hands it, and released, leave the signer's key whole.
    const QString signerKey = QString(pem.constData(), pem.size());
    {
        const ZatcaSignatureInputs inputs{QStringLiteral("c"), signerKey, QStringLiteral("i"), QStringLiteral("1")};
    }
    EXPECT_EQ(signerKey, pem);
}

TEST(ZatcaSignatureBuilderTest, BlockIsDeterministicAndItsSignatureVerifiesOverTheInvoiceHash) {
    const QString xml = ZatcaUblXmlBuilder::build(1, standardInvoice(), "uuid", ZatcaHashChain::genesisHash());
    const QDateTime time(QDate(2025, 3, 5), QTime(12, 7, 3), QTimeZone(3 * 3600));
    const QString block = ZatcaSignatureBuilder::build(credentials(), xml, time);
    EXPECT_EQ(block, ZatcaSignatureBuilder::build(credentials(), xml, time));
    EXPECT_TRUE(block.startsWith(R"(<ds:Signature Id="signature" xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:xades="http://uri.etsi.org/01903/v1.3.2#"><ds:SignedInfo><ds:CanonicalizationMethod Algorithm="http://www.w3.org/2006/12/xml-c14n11"/>)"));
    EXPECT_TRUE(block.contains("<xades:SigningTime>2025-03-05T09:07:03</xades:SigningTime>"));
    const QString hash = ZatcaHashChain::hashInvoiceXml(xml);
    EXPECT_TRUE(block.contains("<ds:DigestValue>" + hash + "</ds:DigestValue>"));
    const QString certificateDigest = ZatcaSignatureBuilder::hexDigestBase64(credentials().certificateBase64);
    EXPECT_EQ(certificateDigest.size(), 88);
    EXPECT_TRUE(certificateDigest.endsWith("=="));
    EXPECT_TRUE(block.contains("<ds:DigestValue>" + certificateDigest + "</ds:DigestValue>"));
    EXPECT_TRUE(block.contains(R"(<ds:Transform Algorithm="http://www.w3.org/TR/1999/REC-xpath-19991116"><ds:XPath>not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])</ds:XPath></ds:Transform>)"));
    // The issuer's "&" and "<" are escaped where the block carries them.
    EXPECT_TRUE(block.contains("O=Tax &amp; Co &lt;Test>, C=SA</ds:X509IssuerName>"));

    const QRegularExpression value("<ds:SignatureValue>([^<]+)</ds:SignatureValue>");
    const QByteArray signature = QByteArray::fromBase64(value.match(block).captured(1).toLatin1());
    EXPECT_LE(signature.size(), 72);
    EXPECT_TRUE(opensslVerifies(QByteArray::fromBase64(hash.toLatin1()), signature));
    EXPECT_EQ(runTool("xmllint", {"--noout", "-"}, block.toUtf8()).exitCode, 0);
}

TEST(ZatcaSignatureBuilderTest, SignedPropertiesDeclareNamespacesElementByElement) {
    ZatcaXmlElement properties{"xades:SignedProperties", {{"Id", "xadesSignedProperties"}}, std::nullopt, {}};
    ZatcaXmlElement digest{"xades:CertDigest", {}, std::nullopt, {}};
    digest.children.push_back({"ds:DigestMethod", {{"Algorithm", "http://www.w3.org/2001/04/xmlenc#sha256"}}, std::nullopt, {}});
    digest.children.push_back({"ds:DigestValue", {}, QString("a&b<c>\"d"), {}});
    properties.children.push_back(digest);
    properties.children.push_back({"xades:SigningTime", {{"Q", "\"&<>"}}, QString(), {}});
    EXPECT_EQ(ZatcaSignatureBuilder::serializeLikeDom4j(properties),
              R"(<xades:SignedProperties xmlns:xades="http://uri.etsi.org/01903/v1.3.2#" Id="xadesSignedProperties">)"
              R"(<xades:CertDigest><ds:DigestMethod xmlns:ds="http://www.w3.org/2000/09/xmldsig#" Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>)"
              R"(<ds:DigestValue xmlns:ds="http://www.w3.org/2000/09/xmldsig#">a&amp;b&lt;c&gt;"d</ds:DigestValue></xades:CertDigest>)"
              R"(<xades:SigningTime Q="&quot;&amp;&lt;&gt;"></xades:SigningTime></xades:SignedProperties>)");
    EXPECT_THROW(ZatcaSignatureBuilder::serializeLikeDom4j({"cbc:ID", {}, QString("x"), {}}), std::invalid_argument);
}

TEST(ZatcaSignatureBuilderTest, SignaturesOfShortAndHighValuesAreMinimalDer) {
    const ZatcaSecretScalar key = ZatcaEcdsa::privateScalarFromPem(keyPem());
    bool sawPadded = false;
    for (int i = 0; i < 16; ++i) {
        const QByteArray signature = ZatcaEcdsa::sign(QByteArray::number(i), key);
        const auto [r, s] = rs(signature);
        EXPECT_EQ(signature, Der::sequence({Der::integer(r), Der::integer(s)}));
        if (static_cast<unsigned char>(Der::unsignedBytes(r)[0]) >= 0x80) {
            sawPadded = true;
            EXPECT_EQ(static_cast<unsigned char>(signature[4]), 0x00);
        }
    }
    EXPECT_TRUE(sawPadded);
}

}  // namespace
