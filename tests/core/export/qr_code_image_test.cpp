/*
 * Checks the QR image by drawing it, saving it as a PNG and letting zbarimg read it back. One test
 * sends the QR text of an unsigned and a signed invoice through that round trip and then parses
 * the decoded text into its tagged fields. The other looks at the pixels of a small image
 * directly.
 */
#include "core/export/qr_code_image.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "support/zatca_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zatca_fixtures;

// zbarimg reads the drawn image back to its text.
QByteArray decodeWithZbar(const QImage& image) {
    QTemporaryDir dir;
    const QString path = dir.filePath("qr.png");
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(image.save(path));
    // Only QR symbols: the module pattern can now and then also read as a linear barcode, which
    // zbarimg would print as a second line.
    const ToolResult result = runTool("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return result.out.trimmed();
}

TEST(QrCodeImageTest, DrawnInvoiceQrDecodesToTheStoredText) {
    ZatcaInvoiceInput input = anonymousSimplified();
    // Arabic letters take two bytes each in UTF-8, so this name of 11 characters is 21 bytes long
    // in its field.
    input.sellerName = QString::fromUtf8("شركة كلفارو");
    const auto unsignedDocument = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), std::nullopt,
                                                                   issueTime(), "u1");
    const ZatcaSigner signer(OpenSslMaterial::instance().certificateBase64(),
                             QString::fromLatin1(OpenSslMaterial::instance().file("key.pem")), ZatcaApiEnvironment::production);
    // Chained to the first document by passing that one's hash as the previous hash.
    const auto signedDocument = ZatcaDocumentAssembler::assemble(2, input, unsignedDocument.invoiceHash, signer, issueTime(), "u2");

    // Without a signer the text holds 6 fields, with one it holds 9.
    for (const auto& [document, fields] : {std::pair{unsignedDocument, 6u}, std::pair{signedDocument, 9u}}) {
        const QByteArray text = decodeWithZbar(qrCodeImage(document.qrCodeBase64));
        EXPECT_EQ(text, document.qrCodeBase64.toLatin1());
        const auto tlv = parseTlv(text);
        // Stops here on a wrong count, before the lookups by tag below.
        ASSERT_EQ(tlv.size(), fields);
        EXPECT_EQ(QString::fromUtf8(tlv.at(1)), input.sellerName);
        EXPECT_EQ(tlv.at(2), input.sellerVatNumber.toUtf8());
        EXPECT_EQ(tlv.at(4), "115.00");
        EXPECT_EQ(tlv.at(6), document.invoiceHash.toLatin1());
        if (fields == 9u) {
            EXPECT_EQ(tlv.at(8), signer.certificate().publicKey);
        }
    }
}

TEST(QrCodeImageTest, ImageHasAQuietZoneAndSquareModules) {
    // Three pixels to a module, so the side must divide by 3.
    const QImage image = qrCodeImage("hello", 3);
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % 3, 0);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // The quiet zone is 4 modules wide, so the first dark module starts at pixel 12 in both
    // directions.
    EXPECT_EQ(image.pixelColor(4 * 3, 4 * 3), QColor(Qt::black));  // the finder pattern's corner
    EXPECT_EQ(decodeWithZbar(image), "hello");
}

}  // namespace
