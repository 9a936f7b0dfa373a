#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_csr.h"
#include "data/repositories/zatca/zatca_ecdsa.h"
#include "support/external_tool.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ZatcaCsrInput validInput() {
    ZatcaCsrInput input;
    input.commonName = QStringLiteral("TST-886431145-399999999900003");
    input.vatNumber = QStringLiteral("399999999900003");
    input.organizationUnit = QStringLiteral("Riyadh Branch");
    input.taxpayerName = QStringLiteral("شركة كلفارو للتجارة");
    input.egsSerial = QStringLiteral("1-Kelvaro|2-Desktop|3-ed22f1d8-e6a2-1118-9b58-d9a8f11e445f");
    input.invoiceType = QStringLiteral("1100");
    input.location = QStringLiteral("RRRD2929");
    input.industry = QStringLiteral("Supply activities");
    input.environment = ZatcaEnvironment::sandbox;
    return input;
}

using P = ZatcaCsrProblem;

TEST(ZatcaCsrInputTest, ReportsEveryProblemInTheOrderOfTheChecks) {
    EXPECT_TRUE(validInput().problems().isEmpty());

    ZatcaCsrInput empty;
    empty.country = QStringLiteral("SA");
    empty.commonName = QStringLiteral("   ");
    EXPECT_EQ(empty.problems(), (QList<P>{P::commonName, P::vatNumber, P::egsSerial, P::invoiceTypeShape, P::taxpayerName,
                                          P::organizationUnit, P::location, P::industry}));
    EXPECT_EQ(empty.validate().first(), QStringLiteral("Common name is required: the name or asset tag of this solution unit."));

    struct Case {
        const char* name;
        std::function<void(ZatcaCsrInput&)> change;
        QList<P> expected;
    };
    const std::vector<Case> cases{
        {"no invoices", [](auto& i) { i.invoiceType = "0000"; }, {P::invoiceTypeNone}},
        {"five characters", [](auto& i) { i.invoiceType = "11000"; }, {P::invoiceTypeShape}},
        {"a trailing line feed on the type", [](auto& i) { i.invoiceType = "1100\n"; }, {P::invoiceTypeShape}},
        {"Arabic-Indic digits", [](auto& i) { i.vatNumber = QStringLiteral("٣٩٩٩٩٩٩٩٩٩٠٠٠٠٣"); }, {P::vatNumber}},
        {"a trailing space", [](auto& i) { i.vatNumber = "399999999900003 "; }, {P::vatNumber}},
        {"a trailing line feed", [](auto& i) { i.vatNumber = "399999999900003\n"; }, {P::vatNumber}},
        {"not beginning with 3", [](auto& i) { i.vatNumber = "299999999900003"; }, {P::vatNumber}},
        {"serial parts out of order", [](auto& i) { i.egsSerial = "2-a|1-b|3-c"; }, {P::egsSerial}},
        {"serial part empty", [](auto& i) { i.egsSerial = "1-a|2-|3-c"; }, {P::egsSerial}},
        {"lower-case country", [](auto& i) { i.country = "sa"; }, {P::country}},
        {"blank industry", [](auto& i) { i.industry = "\t"; }, {P::industry}},
        {"a VAT group without a TIN", [](auto& i) { i.vatNumber = "399999999910003"; }, {P::vatGroupUnit}},
        {"a VAT group with a TIN", [](auto& i) { i.vatNumber = "399999999910003"; i.organizationUnit = "3999999999"; }, {}},
        {"a VAT group with a blank unit",
         [](auto& i) { i.vatNumber = "399999999910003"; i.organizationUnit = " "; },
         {P::organizationUnit, P::vatGroupUnit}},
    };
    for (const Case& c : cases) {
        ZatcaCsrInput input = validInput();
        c.change(input);
        EXPECT_EQ(input.problems(), c.expected) << c.name;
    }
}

TEST(ZatcaCsrBuilderTest, InvalidDetailsFailWithEveryMessageBeforeAnyKeyIsMade) {
    ZatcaCsrInput input = validInput();
    input.commonName.clear();
    input.industry.clear();
    try {
        ZatcaCsrBuilder::build(input);
        FAIL() << "built a request from invalid details";
    } catch (const ZatcaCsrException& error) {
        EXPECT_EQ(error.problems(), (QList<P>{P::commonName, P::industry}));
        EXPECT_EQ(QString::fromStdString(error.what()),
                  QStringLiteral("ZatcaCsrException: Common name is required: the name or asset tag of this solution unit. "
                                 "Industry is required."));
    }
}

// Writes the texts into files of a temporary folder for openssl.
struct OpenSslFiles {
    QTemporaryDir dir;
    QString write(const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        return file.fileName();
    }
};

TEST(ZatcaCsrBuilderTest, TheRequestVerifiesWithOpenSslAndCarriesTheTemplateAndTheUnitsNames) {
    const ZatcaCsr csr = ZatcaCsrBuilder::build(validInput());
    OpenSslFiles files;
    const QString csrPath = files.write("csr.pem", csr.csrPem);
    const QString keyPath = files.write("key.pem", csr.privateKeyPem);

    const ToolResult verify = runTool("openssl", {"req", "-in", csrPath, "-noout", "-verify"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_TRUE((verify.out + verify.err).contains("verify OK")) << verify.err.toStdString();

    const ToolResult text = runTool("openssl", {"req", "-in", csrPath, "-noout", "-text", "-nameopt", "utf8,sep_comma_plus"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QString shown = QString::fromUtf8(text.out);
    EXPECT_TRUE(shown.contains(QStringLiteral("Subject: C=SA,OU=Riyadh Branch,O=شركة كلفارو للتجارة,CN=TST-886431145-399999999900003")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1.3.6.1.4.1.311.20.2:"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("..TSTZATCA-Code-Signing")));
    EXPECT_TRUE(shown.contains(QStringLiteral("X509v3 Subject Alternative Name")));
    EXPECT_TRUE(shown.contains(QStringLiteral("DirName:/SN=1-Kelvaro|2-Desktop|3-ed22f1d8-e6a2-1118-9b58-d9a8f11e445f"
                                              "/UID=399999999900003/title=1100/registeredAddress=RRRD2929"
                                              "/businessCategory=Supply activities")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("ASN1 OID: secp256k1")));

    // The key openssl reads is the one whose public half the request carries.
    const ToolResult fromKey = runTool("openssl", {"ec", "-in", keyPath, "-pubout", "-outform", "DER"});
    const ToolResult fromCsr = runTool("openssl", {"req", "-in", csrPath, "-noout", "-pubkey"});
    ASSERT_EQ(fromKey.exitCode, 0) << fromKey.err.toStdString();
    const ToolResult csrKeyDer = runTool("openssl", {"pkey", "-pubin", "-outform", "DER"}, fromCsr.out);
    EXPECT_EQ(fromKey.out, csrKeyDer.out);
    EXPECT_FALSE(fromKey.out.isEmpty());
}

TEST(ZatcaCsrBuilderTest, WritesTheExactStructureAndA118ByteSec1Key) {
    const ZatcaCsr first = ZatcaCsrBuilder::build(validInput());
    const ZatcaCsr second = ZatcaCsrBuilder::build(validInput());
    EXPECT_NE(first.privateKeyPem, second.privateKeyPem);

    // The key: 160 base64 characters in lines of 64, 64 and 32, 118 bytes of DER.
    const QStringList lines = first.privateKeyPem.split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN EC PRIVATE KEY-----"));
    EXPECT_EQ(lines[1].size(), 64);
    EXPECT_EQ(lines[2].size(), 64);
    EXPECT_EQ(lines[3].size(), 32);
    EXPECT_EQ(lines[4], QStringLiteral("-----END EC PRIVATE KEY-----"));
    EXPECT_EQ(lines[5], QString());
    const QByteArray keyDer = QByteArray::fromBase64((lines[1] + lines[2] + lines[3]).toLatin1());
    ASSERT_EQ(keyDer.size(), 118);
    EXPECT_TRUE(keyDer.startsWith(QByteArray::fromHex("30740201010420")));
    EXPECT_EQ(keyDer.mid(39, 9), QByteArray::fromHex("a00706052b8104000a"));
    EXPECT_EQ(keyDer.mid(48, 5), QByteArray::fromHex("a144034200"));
    const ZatcaSecretScalar scalar = ZatcaEcdsa::privateScalarFromPem(first.privateKeyPem);
    EXPECT_EQ(keyDer.mid(53), ZatcaEcdsa::publicPoint(scalar));

    // The request: info, the ecdsa-with-SHA256 algorithm without parameters, and the signature
    // over exactly the info's bytes, which is the same for the same key and info.
    const QByteArray csrDer =
        QByteArray::fromBase64(QString(first.csrPem).remove(QRegularExpression("-----[A-Z ]+-----|\\s")).toLatin1());
    DerReader outer = DerReader(csrDer).readSequence();
    const QByteArray info = outer.rawElement();
    EXPECT_EQ(outer.rawElement(), QByteArray::fromHex("300a06082a8648ce3d040302"));
    const DerElement signature = outer.readElement();
    EXPECT_TRUE(outer.atEnd());
    EXPECT_EQ(signature.content, QByteArray(1, '\0') + ZatcaEcdsa::sign(info, scalar));
    EXPECT_EQ(info, ZatcaCsrBuilder::certificationRequestInfo(validInput(), ZatcaEcdsa::publicPoint(scalar)));

    // Inside the info: version 0, the subject's string types, one attribute holding the two
    // extensions, neither critical.
    DerReader fields = DerReader(info).readSequence();
    EXPECT_EQ(fields.rawElement(), QByteArray::fromHex("020100"));
    DerReader subject = fields.readSequence();
    const QList<QPair<QByteArray, std::uint8_t>> expectedSubject{
        {QByteArray::fromHex("550406"), 0x13}, {QByteArray::fromHex("55040b"), 0x0C},
        {QByteArray::fromHex("55040a"), 0x0C}, {QByteArray::fromHex("550403"), 0x0C}};
    for (const auto& [oid, stringTag] : expectedSubject) {
        DerReader attribute = subject.readSequence().readSequence();
        EXPECT_EQ(attribute.readElement().content, oid);
        EXPECT_EQ(attribute.readElement().tag, stringTag);
    }
    EXPECT_TRUE(subject.atEnd());
    fields.readElement();  // the public key
    const DerElement attributes = fields.readElement();
    EXPECT_EQ(attributes.tag, 0xA0);
    EXPECT_TRUE(fields.atEnd());
    DerReader request = DerReader(attributes.content).readSequence();
    EXPECT_EQ(request.readElement().content, QByteArray::fromHex("2a864886f70d01090e"));
    DerReader extensions = request.readSequence().readSequence();
    DerReader templateExtension = extensions.readSequence();
    EXPECT_EQ(templateExtension.readElement().content, QByteArray::fromHex("2b0601040182371402"));
    EXPECT_EQ(templateExtension.readElement().content, QByteArray("\x0c\x15TSTZATCA-Code-Signing"));
    EXPECT_TRUE(templateExtension.atEnd());
    DerReader sanExtension = extensions.readSequence();
    EXPECT_EQ(sanExtension.readElement().content, QByteArray::fromHex("551d11"));
    const DerElement names = sanExtension.readElement();
    EXPECT_TRUE(sanExtension.atEnd());
    EXPECT_TRUE(extensions.atEnd());
    DerReader generalNames = DerReader(names.content).readSequence();
    EXPECT_EQ(generalNames.peekTag(), 0xA4);

    // The template follows the environment.
    for (const auto& [environment, name] : {std::pair{ZatcaApiEnvironment::developerPortal, "TSTZATCA-Code-Signing"},
                                            std::pair{ZatcaApiEnvironment::simulation, "PREZATCA-Code-Signing"},
                                            std::pair{ZatcaApiEnvironment::production, "ZATCA-Code-Signing"}}) {
        ZatcaCsrInput input = validInput();
        input.environment = zatcaCsrEnvironment(environment);
        EXPECT_TRUE(ZatcaCsrBuilder::certificationRequestInfo(input, ZatcaEcdsa::publicPoint(scalar)).contains(QByteArray(name)));
        EXPECT_EQ(zatcaTemplateName(input.environment), QString::fromLatin1(name));
    }
}

}  // namespace
