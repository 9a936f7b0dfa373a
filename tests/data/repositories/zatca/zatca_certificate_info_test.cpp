#include "core/errors/friendly_error_message.h"
#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "support/zatca_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace {

using zatca_fixtures::OpenSslMaterial;

// What OpenSSL itself reads from the same certificate.
struct OpenSslView {
    QString issuer;
    QString serial;
    QByteArray publicKey;
    QByteArray signature;
};

OpenSslView readWithOpenSsl(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, der.size()), &X509_free);
    if (!cert) throw std::runtime_error("d2i_X509 failed");
    OpenSslView view;
    const X509_NAME* name = X509_get_issuer_name(cert.get());
    QStringList pairs;
    const std::map<int, QString> shortNames{{NID_commonName, "CN"}, {NID_countryName, "C"}, {NID_localityName, "L"},
                                            {NID_stateOrProvinceName, "ST"}, {NID_organizationName, "O"},
                                            {NID_organizationalUnitName, "OU"}, {NID_domainComponent, "DC"},
                                            {NID_userId, "UID"}, {NID_pkcs9_emailAddress, "E"}};
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        QString key;
        if (const auto it = shortNames.find(nid); it != shortNames.end()) key = it->second;
        else {
            char dotted[128];
            OBJ_obj2txt(dotted, sizeof dotted, object, 1);
            key = QString::fromLatin1(dotted);
        }
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
        pairs << key + u'=' + QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data));
    }
    std::reverse(pairs.begin(), pairs.end());
    view.issuer = pairs.join(", ");
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr), &BN_free);
    char* decimal = BN_bn2dec(serial.get());
    view.serial = QString::fromLatin1(decimal);
    OPENSSL_free(decimal);
    unsigned char* spki = nullptr;
    const int spkiLength = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &spki);
    view.publicKey = QByteArray(reinterpret_cast<const char*>(spki), spkiLength);
    OPENSSL_free(spki);
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert.get());
    view.signature = QByteArray(reinterpret_cast<const char*>(signature->data), signature->length);
    return view;
}

TEST(ZatcaCertificateInfoTest, AgreesWithOpenSslOnAnOpensslMadeCertificate) {
    const QByteArray der = OpenSslMaterial::instance().file("cert.der");
    const ZatcaCertificateInfo info = ZatcaCertificateInfo::fromBase64(QString::fromLatin1(der.toBase64()));
    const OpenSslView expected = readWithOpenSsl(der);
    EXPECT_EQ(info.issuerName, expected.issuer);
    EXPECT_EQ(info.serialNumber, expected.serial);
    EXPECT_EQ(info.publicKey, expected.publicKey);
    EXPECT_EQ(info.publicKeySignature, expected.signature);
    // The multi-valued RDN contributes both pairs, reversed with the rest; the unknown OID is dotted.
    EXPECT_EQ(info.issuerName,
              "CN=Issuing CA, 2.5.4.97=VATSA-300000000000003, OU=Unit B, OU=Unit A, O=Tax & Co <Test>, C=SA");
    EXPECT_EQ(info.serialNumber, "817058643153735460730479859766531003030252215756");
    EXPECT_EQ(static_cast<unsigned char>(info.publicKeySignature.at(0)), 0x30);
}

TEST(ZatcaCertificateInfoTest, ArmourLineBreaksAndTabsReadTheSameAsBareBase64) {
    const QString bare = OpenSslMaterial::instance().certificateBase64();
    QString wrapped = "-----BEGIN CERTIFICATE-----\r\n";
    for (qsizetype i = 0; i < bare.size(); i += 64) wrapped += bare.mid(i, 64) + (i % 128 ? "\r\n" : " \t\r\n");
    wrapped += "-----END CERTIFICATE-----\r\n";
    const auto a = ZatcaCertificateInfo::fromBase64(bare);
    const auto b = ZatcaCertificateInfo::fromBase64(wrapped);
    EXPECT_EQ(a.issuerName, b.issuerName);
    EXPECT_EQ(a.serialNumber, b.serialNumber);
    EXPECT_EQ(a.publicKey, b.publicKey);
    EXPECT_EQ(a.publicKeySignature, b.publicKeySignature);
}

// The certificate's elements, to rebuild altered copies.
struct Parts {
    QList<QByteArray> tbs;
    QList<QByteArray> certificate;
};

Parts split(const QByteArray& der) {
    Parts parts;
    DerReader outer = DerReader(der).readSequence();
    while (!outer.atEnd()) parts.certificate << outer.rawElement();
    DerReader tbs = DerReader(parts.certificate[0]).readSequence();
    while (!tbs.atEnd()) parts.tbs << tbs.rawElement();
    return parts;
}

QString rebuilt(const Parts& parts) {
    QList<QByteArray> certificate = parts.certificate;
    certificate[0] = Der::sequence(parts.tbs);
    return QString::fromLatin1(Der::sequence(certificate).toBase64());
}

TEST(ZatcaCertificateInfoTest, ReadsACertificateWithoutTheExplicitVersion) {
    Parts parts = split(OpenSslMaterial::instance().file("cert.der"));
    ASSERT_EQ(static_cast<unsigned char>(parts.tbs[0][0]), 0xA0);
    parts.tbs.removeFirst();
    const auto info = ZatcaCertificateInfo::fromBase64(rebuilt(parts));
    EXPECT_EQ(info.serialNumber, "817058643153735460730479859766531003030252215756");
    EXPECT_TRUE(info.issuerName.startsWith("CN=Issuing CA"));
}

TEST(ZatcaCertificateInfoTest, EachStructuralProblemHasItsOwnText) {
    const Parts good = split(OpenSslMaterial::instance().file("cert.der"));
    const auto alter = [&](auto change) {
        Parts parts = good;
        change(parts);
        return rebuilt(parts);
    };
    const auto b64 = [](const QByteArray& der) { return QString::fromLatin1(der.toBase64()); };
    const std::vector<std::pair<QString, QString>> cases{
        {"not*base64", "Certificate is not valid base64: "},
        {QString::fromUtf8("QUJD\u0639"), "Certificate is not valid base64: "},
        {b64(Der::integer(5)), "Certificate is not a DER SEQUENCE: "},
        {b64(QByteArray::fromHex("3005020101")), "Certificate is not a DER SEQUENCE: "},
        {b64(Der::sequence({Der::integer(1)})), "Certificate has no TBSCertificate"},
        {alter([](Parts& p) { p.tbs = p.tbs.mid(0, 3); }), "TBSCertificate is truncated"},
        {alter([](Parts& p) { p.tbs[1] = Der::octetString("1"); }), "Certificate serial number is not an INTEGER"},
        {alter([](Parts& p) { p.tbs[1] = QByteArray::fromHex("0200"); }), "Certificate serial number is not an INTEGER"},
        {alter([](Parts& p) { p.tbs[3] = Der::set({}); }), "Certificate issuer is not a Name"},
        {alter([](Parts& p) { p.tbs = p.tbs.mid(0, 6); }), "TBSCertificate has no SubjectPublicKeyInfo"},
        {alter([](Parts& p) { p.tbs[6] = Der::integer(1); }), "SubjectPublicKeyInfo is not a SEQUENCE"},
        {alter([](Parts& p) { p.certificate = p.certificate.mid(0, 2); }), "Certificate has no signatureValue"},
        {alter([](Parts& p) { p.certificate[2] = Der::octetString("x"); }), "Certificate signatureValue is not a BIT STRING"},
        {alter([](Parts& p) { p.certificate[2] = QByteArray::fromHex("0300"); }), "Certificate signatureValue is not a BIT STRING"},
    };
    for (const auto& [input, expected] : cases) {
        try {
            ZatcaCertificateInfo::fromBase64(input);
            ADD_FAILURE() << "read: " << expected.toStdString();
        } catch (const ZatcaFormatError& error) {
            if (expected.endsWith(": ")) EXPECT_TRUE(error.message().startsWith(expected)) << error.message().toStdString();
            else EXPECT_EQ(error.message(), expected);
        }
    }
}

// Certificates made by the openssl program with the given issuer and serial; attributes named
// `atMax`, `firstAtMax`, `overMax` and `firstOverMax` carry object identifiers whose largest arc
// is 2^64 - 1 or 2^64, in a later arc or in the first subidentifier.
QByteArray opensslCertificate(const QString& name, const QString& issuer, const QString& serial) {
    const OpenSslMaterial& material = OpenSslMaterial::instance();
    QFile config(material.path("arcs.cnf"));
    if (!config.exists()) {
        config.open(QIODevice::WriteOnly);
        config.write("oid_section = extra_oids\n[extra_oids]\n"
                     "atMax = 1.2.18446744073709551615\nfirstAtMax = 2.18446744073709551535\n"
                     "overMax = 2.25.18446744073709551616\nfirstOverMax = 2.18446744073709551536\n"
                     "[req]\ndistinguished_name = dn\n[dn]\n");
        config.close();
    }
    material.openssl({"req", "-config", "arcs.cnf", "-new", "-x509", "-key", "key.pem", "-days", "30", "-subj", issuer,
                      "-set_serial", serial, "-outform", "DER", "-out", name});
    return material.file(name);
}

TEST(ZatcaCertificateInfoTest, FieldsAtTheLimitsOfTheirStandardReadAsOpensslReadsThem) {
    const std::vector<std::pair<QString, QString>> cases{
        // Twenty octets of serial with the top bit set: twenty-one content octets with the sign octet.
        {"/CN=Limits", "0x" + QString("ff").repeated(20)},
        {"/C=SA/atMax=a/firstAtMax=b/CN=Arcs", "0x" + QString("7f").repeated(20)},
    };
    for (const auto& [issuer, serial] : cases) {
        const QByteArray der = opensslCertificate("limits.der", issuer, serial);
        const ZatcaCertificateInfo info = ZatcaCertificateInfo::fromBase64(QString::fromLatin1(der.toBase64()));
        const OpenSslView expected = readWithOpenSsl(der);
        EXPECT_EQ(info.issuerName, expected.issuer);
        EXPECT_EQ(info.serialNumber, expected.serial);
    }
}

TEST(ZatcaCertificateInfoTest, FieldsLongerThanTheirStandardAreRefusedByTheirLength) {
    const Parts good = split(OpenSslMaterial::instance().file("cert.der"));
    const auto withTbs = [&](int index, const QByteArray& element) {
        Parts parts = good;
        parts.tbs[index] = element;
        return rebuilt(parts);
    };
    const auto issuerWithOid = [&](const QByteArray& oidContent) {
        return withTbs(3, Der::sequence({Der::set({Der::sequence({Der::tlv(0x06, oidContent), Der::utf8String("x")})})}));
    };
    const auto b64 = [](const QByteArray& der) { return QString::fromLatin1(der.toBase64()); };
    const QByteArray longArc = QByteArray(2047, '\xff') + '\x7f';
    const std::vector<std::pair<const char*, QString>> cases{
        {"twenty-one octets of serial", b64(opensslCertificate("serial21.der", "/CN=Long", "0x01" + QString("ff").repeated(20)))},
        {"an arc of 2^64", b64(opensslCertificate("arc.der", "/C=SA/overMax=x/CN=Arcs", "5"))},
        {"a first subidentifier of 2^64", b64(opensslCertificate("first.der", "/C=SA/firstOverMax=x/CN=Arcs", "5"))},
        {"a serial of 2 KB", withTbs(1, Der::tlv(0x02, QByteArray(2048, '\x5a')))},
        {"a negative serial of 2 KB", withTbs(1, Der::tlv(0x02, QByteArray(2048, '\xa5')))},
        {"an arc of 2 KB", issuerWithOid("\x55\x04" + longArc)},
        {"a first subidentifier of 2 KB", issuerWithOid(longArc + "\x04")},
        {"an unfinished last arc of 2 KB", issuerWithOid("\x55\x04" + QByteArray(2048, '\xff'))},
    };
    for (const auto& [name, certificate] : cases) {
        SCOPED_TRACE(name);
        try {
            const ZatcaCertificateInfo info = ZatcaCertificateInfo::fromBase64(certificate);
            ADD_FAILURE() << "read with serial of " << info.serialNumber.size() << " digits and issuer of "
                          << info.issuerName.size() << " characters";
        } catch (const ZatcaFormatError& error) {
            EXPECT_LT(error.message().size(), 100) << error.message().left(200).toStdString();
            const std::exception_ptr thrown = std::current_exception();
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, thrown),
                      "The e-invoicing certificate holds a field far longer than certificates allow, so it was not used. "
                      "Nothing was changed.");
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, thrown),
                      "شهادة الفوترة الإلكترونية تحوي حقلًا أطول بكثير مما تسمح به الشهادات، فلم تُستخدم. لم يتغير شيء.");
        }
    }
}

TEST(ZatcaCertificateInfoTest, DottedOidsOfAnySize) {
    EXPECT_EQ(ZatcaCertificateInfo::dottedOid(Der::objectIdentifier("2.5.4.97").mid(2)), "2.5.4.97");
    EXPECT_EQ(ZatcaCertificateInfo::dottedOid(Der::objectIdentifier("0.9.2342.19200300.100.1.25").mid(2)),
              "0.9.2342.19200300.100.1.25");
    EXPECT_EQ(ZatcaCertificateInfo::dottedOid(QByteArray::fromHex("883703")), "2.999.3");
}

}  // namespace
