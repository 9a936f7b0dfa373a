#include "data/refusal/refused_argument.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "support/zatca_fixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zatca_fixtures;

const QDateTime signingTime(QDate(2025, 3, 5), QTime(9, 7, 3), Qt::UTC);

ZatcaSigner signer() {
    return ZatcaSigner(OpenSslMaterial::instance().certificateBase64(),
                       QString::fromLatin1(OpenSslMaterial::instance().file("key.pem")), ZatcaApiEnvironment::simulation);
}

TEST(ZatcaDocumentAssemblerTest, UnsignedInvoiceHasSixQrFieldsAndNoExtensions) {
    ZatcaInvoiceInput input = anonymousSimplified();
    const auto document = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), std::nullopt,
                                                           signingTime, "uuid-1");
    EXPECT_FALSE(document.ublXml.contains("UBLExtensions"));
    EXPECT_FALSE(document.digitalSignatureBase64.has_value());
    EXPECT_EQ(document.invoiceHash, ZatcaHashChain::hashInvoiceXml(document.ublXml));
    EXPECT_EQ(document.invoiceUuid, "uuid-1");
    const auto tlv = parseTlv(document.qrCodeBase64);
    ASSERT_EQ(tlv.size(), 6u);
    EXPECT_EQ(tlv.at(1), "Kelvaro Test");
    EXPECT_EQ(tlv.at(3), "2024-03-07T09:05:03");
    EXPECT_EQ(tlv.at(4), "115.00");
    EXPECT_EQ(tlv.at(5), "15.00");
    EXPECT_EQ(tlv.at(6), document.invoiceHash.toUtf8());
    EXPECT_TRUE(document.ublXml.contains("<cbc:ID>QR</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject "
                                         "mimeCode=\"text/plain\">" + document.qrCodeBase64));
}

TEST(ZatcaDocumentAssemblerTest, SignedInvoiceCarriesOneSignatureThatTheQrRepeats) {
    const ZatcaSigner s = signer();
    const auto document = ZatcaDocumentAssembler::assemble(2, standardInvoice(), ZatcaHashChain::genesisHash(), s,
                                                           signingTime, "uuid-2");
    ASSERT_TRUE(document.digitalSignatureBase64.has_value());
    EXPECT_EQ(document.ublXml.count("<ds:SignatureValue>"), 1);
    EXPECT_TRUE(document.ublXml.contains("<ds:SignatureValue>" + *document.digitalSignatureBase64 + "</ds:SignatureValue>"));
    EXPECT_TRUE(document.ublXml.contains(
        R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"><ext:UBLExtensions xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"><ext:UBLExtension><ext:ExtensionURI>urn:oasis:names:specification:ubl:dsig:enveloped:xades</ext:ExtensionURI><ext:ExtensionContent><sig:UBLDocumentSignatures xmlns:sig="urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2" xmlns:sac="urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2" xmlns:sbc="urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2"><sac:SignatureInformation><cbc:ID>urn:oasis:names:specification:ubl:signature:1</cbc:ID><sbc:ReferencedSignatureID>urn:oasis:names:specification:ubl:signature:Invoice</sbc:ReferencedSignatureID><ds:Signature Id="signature" xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:xades="http://uri.etsi.org/01903/v1.3.2#"><ds:SignedInfo>)"));
    EXPECT_TRUE(document.ublXml.contains("</ds:Signature></sac:SignatureInformation></sig:UBLDocumentSignatures>"
                                         "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions><cbc:ProfileID>"));
    const auto tlv = parseTlv(document.qrCodeBase64);
    ASSERT_EQ(tlv.size(), 9u);
    EXPECT_EQ(tlv.at(7), document.digitalSignatureBase64->toUtf8());
    EXPECT_EQ(tlv.at(8), s.certificate().publicKey);
    EXPECT_EQ(tlv.at(9), s.certificate().publicKeySignature);
    EXPECT_EQ(document.invoiceHash, ZatcaHashChain::hashInvoiceXml(document.ublXml));
    EXPECT_EQ(runTool("xmllint", {"--noout", "-"}, document.ublXml.toUtf8()).exitCode, 0);
    // Deterministic end to end.
    EXPECT_EQ(document.ublXml, ZatcaDocumentAssembler::assemble(2, standardInvoice(), ZatcaHashChain::genesisHash(), s,
                                                                signingTime, "uuid-2").ublXml);
}

TEST(ZatcaDocumentAssemblerTest, ControlCharactersLeaveTheDocumentAndTheQrAlike) {
    ZatcaInvoiceInput input = anonymousSimplified();
    input.sellerName = QString::fromUtf8("Kel\x01varo\x1b Test");
    const auto document = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), signer(), signingTime, "u");
    EXPECT_EQ(parseTlv(document.qrCodeBase64).at(1), "Kelvaro Test");
    EXPECT_TRUE(document.ublXml.contains("<cbc:RegistrationName>Kelvaro Test</cbc:RegistrationName>"));
}

TEST(ZatcaDocumentAssemblerTest, RefusalsAndFailuresStoreNothing) {
    ZatcaInvoiceInput longName = anonymousSimplified();
    longName.sellerName = QString(256, 'x');
    try {
        ZatcaDocumentAssembler::assemble(1, longName, ZatcaHashChain::genesisHash(), signer(), signingTime, "u");
        ADD_FAILURE() << "a 256-byte seller name was taken";
    } catch (const RefusedArgument& refused) {
        EXPECT_EQ(refused.reason(), RefusalReason::eInvoiceValueTooLong);
    }
    const ZatcaSigner broken("bm90IGEgY2VydA==", "", ZatcaApiEnvironment::production);
    EXPECT_THROW(ZatcaDocumentAssembler::assemble(1, anonymousSimplified(), ZatcaHashChain::genesisHash(), broken,
                                                  signingTime, "u"),
                 ZatcaFormatError);
    EXPECT_THROW(broken.certificate(), ZatcaFormatError);
}

TEST(ZatcaDocumentAssemblerTest, AmountsForTheQrAndTheCertificateReadOncePerSigner) {
    EXPECT_EQ(ZatcaDocumentAssembler::formatAmount(11500), "115.00");
    EXPECT_EQ(ZatcaDocumentAssembler::formatAmount(5), "0.05");
    EXPECT_EQ(ZatcaDocumentAssembler::formatAmount(-50), "-0.50");
    const ZatcaSigner s = signer();
    const ZatcaSigner copy = s;
    EXPECT_EQ(&s.certificate(), &copy.certificate());
}

}  // namespace
