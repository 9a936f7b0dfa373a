#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_qr_builder.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"
#include "data/repositories/zatca/zatca_xml.h"
#include "support/zatca_fixtures.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <libxml/c14n.h>

namespace {

using namespace zatca_fixtures;

// libxml2's own canonical XML 1.1 of a text, nothing removed.
QByteArray libxmlC14n11(const QString& xml) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    xmlChar* out = nullptr;
    const int size = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_1, nullptr, 0, &out);
    QByteArray bytes(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    return bytes;
}

TEST(ZatcaCanonicalizerTest, HashEqualsTheRealToolsBeforeAndAfterSignatureAndQr) {
    ZatcaInvoiceInput texts = standardInvoice();
    texts.sellerName = QString::fromUtf8("شركة & <أبناؤه> ]]>");
    texts.lines[0].description = QString::fromUtf8("line\rwith CR\tand tab \u0086");
    for (const auto& input : {standardInvoice(), anonymousSimplified(), texts}) {
        const QString xml = ZatcaUblXmlBuilder::build(3, input, "uuid-1", ZatcaHashChain::genesisHash());
        const QString hash = ZatcaHashChain::hashInvoiceXml(xml);
        EXPECT_EQ(hash.size(), 44);
        EXPECT_EQ(hash, hashByRealTools(xml));
        const QString signedXml = ZatcaUblXmlBuilder::withSignature(
            xml, R"(<ds:Signature Id="signature" xmlns:ds="http://www.w3.org/2000/09/xmldsig#"><ds:SignatureValue>c2ln</ds:SignatureValue></ds:Signature>)");
        const QString finalXml = ZatcaUblXmlBuilder::withQrCode(signedXml, "QUJD");
        EXPECT_EQ(ZatcaHashChain::hashInvoiceXml(signedXml), hash);
        EXPECT_EQ(ZatcaHashChain::hashInvoiceXml(finalXml), hash);
        EXPECT_EQ(hashByRealTools(finalXml), hash);
    }
}

TEST(ZatcaCanonicalizerTest, RealToolsReproduceTheHashOfASignedAssembledInvoice) {
    const ZatcaSigner signer(OpenSslMaterial::instance().certificateBase64(),
                             QString::fromLatin1(OpenSslMaterial::instance().file("key.pem")), ZatcaApiEnvironment::production);
    ZatcaInvoiceInput input = standardInvoice();
    input.documentType = ZatcaDocumentType::debitNote;
    input.billingReferenceId = "INV-0";
    input.adjustmentReason = QString::fromUtf8("فرق سعر & <تعديل>");
    const auto document = ZatcaDocumentAssembler::assemble(4, input, ZatcaHashChain::genesisHash(), signer,
                                                           QDateTime::currentDateTimeUtc(), "uuid-4");
    EXPECT_TRUE(document.ublXml.contains("<ds:SignatureValue>"));
    EXPECT_EQ(hashByRealTools(document.ublXml), document.invoiceHash);
}

TEST(ZatcaCanonicalizerTest, AgreesWithLibxmlCanonicalFormOnAwkwardDocuments) {
    const QStringList documents{
        R"(<?xml version="1.0"?><r xmlns="urn:d" xmlns:b="urn:b" xmlns:a="urn:a"><e b="2" a="1" a:z="3" b:y="4"/><f/></r>)",
        R"(<r><x xmlns="urn:x"><y xmlns=""/></x><?pi  data ?><?empty?><!-- gone --></r>)",
        R"(<r xmlns:p="urn:p"><p:a xmlns:p="urn:q"><p:b xmlns:p="urn:q"/></p:a><![CDATA[<cdata & text>]]></r>)",
        QString::fromUtf8("<r a=\"tab&#9;lf&#10;cr&#13;&quot;&lt;&amp;>\">text&#13;\t&gt;&amp;&lt;عربي</r>"),
    };
    for (const auto& xml : documents) {
        const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
        EXPECT_EQ(ZatcaCanonicalizer::canonicalize(doc.get()), libxmlC14n11(xml)) << xml.toStdString();
    }
}

TEST(ZatcaCanonicalizerTest, EmptyElementsAttributesAndExclusionsFollowTheRules) {
    const auto canonical = [](const char* xml) { return ZatcaCanonicalizer::canonicalizeForHashing(QString::fromUtf8(xml)); };
    EXPECT_EQ(canonical("<r><a/></r>"), canonical("<r><a></a></r>"));
    EXPECT_EQ(canonical("<r><a/></r>"), "<r><a></a></r>");
    EXPECT_EQ(canonical(R"(<r xmlns:n="urn:n"><e n:c="3" b="2" a="1"/></r>)"),
              R"(<r xmlns:n="urn:n"><e a="1" b="2" n:c="3"></e></r>)");
    EXPECT_EQ(canonical("<r a=\"x&#9;y\">x\ty&#13;</r>"), "<r a=\"x&#x9;y\">x\ty&#xD;</r>");

    const char* invoice = R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" xmlns:x="urn:other"><ext:UBLExtensions xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"><ext:UBLExtension/></ext:UBLExtensions><cac:AdditionalDocumentReference><cbc:ID>ICV</cbc:ID></cac:AdditionalDocumentReference><cac:AdditionalDocumentReference><cbc:ID>  QR </cbc:ID></cac:AdditionalDocumentReference><cac:AdditionalDocumentReference><x:ID>Q<![CDATA[R]]></x:ID></cac:AdditionalDocumentReference><cac:Signature/><x:Signature/></Invoice>)";
    EXPECT_EQ(canonical(invoice),
              R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" xmlns:x="urn:other"><cac:AdditionalDocumentReference><cbc:ID>ICV</cbc:ID></cac:AdditionalDocumentReference><x:Signature></x:Signature></Invoice>)");
}

TEST(ZatcaCanonicalizerTest, GenesisHashIsTheBase64OfTheHexDigestOfZero) {
    const QString genesis = ZatcaHashChain::genesisHash();
    EXPECT_EQ(genesis.size(), 88);
    EXPECT_EQ(genesis, QString::fromLatin1(QCryptographicHash::hash("0", QCryptographicHash::Sha256).toHex().toBase64()));
}

TEST(ZatcaCanonicalizerTest, TheParserRefusesWhatItMustNotRead) {
    const std::vector<std::pair<QByteArray, const char*>> cases{
        {"<r>", "not well-formed"},
        {R"(<!DOCTYPE r [<!ENTITY e "x">]><r>&e;</r>)", "document type"},
        {R"(<!DOCTYPE r SYSTEM "http://example.invalid/r.dtd"><r/>)", "document type"},
        {"<r>\x01</r>", "not well-formed"},
        {QByteArray(zatcaXmlMaxBytes + 1, ' '), "larger than"},
    };
    for (const auto& [xml, name] : cases) EXPECT_THROW(parseZatcaXml(xml), ZatcaXmlError) << name;
}

}  // namespace
