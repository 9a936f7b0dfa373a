/*
 * Builds sample invoices and an onboarding request from fixed values, and gives tests independent
 * ways to check what the program makes of them. An invoice grows in steps: standardLine makes the
 * line, standardInvoice adds the parties, withTotals sums the lines, and anonymousSimplified
 * strips the buyer from that result. On the checking side, parseTlv decodes QR bytes by hand while
 * hashByRealTools drives xsltproc, xmllint and openssl. OpenSslMaterial keeps its keys and
 * certificate in one temporary directory shared by its users and filled on first use.
 */
#pragma once

#include "data/repositories/zatca/zatca_invoice_input.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"
#include "data/repositories/zatca/zatca_ubl_names.h"
#include "support/external_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <map>

#include <stdexcept>

// Invoice inputs and openssl-made keys and certificates for the e-invoice tests.
namespace zatca_fixtures {

// Fixed in UTC, so the instant does not depend on the machine's time zone. The month, day, hour,
// minute and second are all below ten, which makes missing zero padding visible in formatted
// output.
inline QDateTime issueTime() { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::UTC); }

inline ZatcaInvoiceLineInput standardLine(const QString& description, BigInt price, BigInt vat, double quantity = 1) {
    ZatcaInvoiceLineInput line;
    line.description = description;
    line.quantity = quantity;
    line.unitPriceMinor = price;
    line.lineTotalMinor = price;
    line.vatRatePercent = 15;
    line.vatMinor = vat;
    line.category = ZatcaVatCategory::standard;
    return line;
}

// For lines that carry no VAT: the rate and the amount are both 0, and the category with its
// reason tells why. Quantity is not set here, so it keeps the default of the line type.
inline ZatcaInvoiceLineInput zeroLine(const QString& description, BigInt price, ZatcaVatCategory category,
                                      ZatcaExemptionReason reason, std::optional<QString> text = std::nullopt) {
    ZatcaInvoiceLineInput line;
    line.description = description;
    line.unitPriceMinor = price;
    line.lineTotalMinor = price;
    line.vatRatePercent = 0;
    line.vatMinor = 0;
    line.category = category;
    line.exemptionReason = reason;
    line.exemptionReasonText = std::move(text);
    return line;
}

// The values are matched to the address fields by position, so a change in the order of those
// fields changes what each one means here. Only the street varies between callers.
inline ZatcaPartyAddress address(const QString& street) {
    return {street, QStringLiteral("1234"), QStringLiteral("Al Olaya"), QStringLiteral("Riyadh"),
            QStringLiteral("12211"), QStringLiteral("SA")};
}

// Sets the three totals from the lines, as every producer does.
inline ZatcaInvoiceInput withTotals(ZatcaInvoiceInput input) {
    // Starting from zero lets an input that already has totals pass through again, after its lines
    // change, without counting anything twice.
    input.taxExclusiveMinor = 0;
    input.vatTotalMinor = 0;
    for (const auto& line : input.lines) {
        input.taxExclusiveMinor += line.lineTotalMinor;
        input.vatTotalMinor += line.vatMinor;
    }
    // Worked out last, from the two finished sums: for the single line of standardInvoice, 10000 +
    // 1500 = 11500.
    input.taxInclusiveMinor = input.taxExclusiveMinor + input.vatTotalMinor;
    return input;
}

// A standard (business-to-business) invoice of one 100.00 line at 15 %.
inline ZatcaInvoiceInput standardInvoice() {
    ZatcaInvoiceInput input;
    input.voucherId = 7;
    input.invoiceNumber = QStringLiteral("INV-1");
    input.issueDateTime = issueTime();
    input.supplyDate = issueTime();
    input.isSimplified = false;
    input.sellerName = QStringLiteral("Kelvaro Test");
    input.sellerVatNumber = QStringLiteral("300000000000003");
    input.sellerCrn = QStringLiteral("1010010000");
    input.sellerAddress = address(QStringLiteral("King Fahd Road"));
    input.buyerName = QStringLiteral("Buyer Co");
    input.buyerVatNumber = QStringLiteral("311111111111113");
    input.buyerAddress = address(QStringLiteral("Tahlia Street"));
    input.lines = {standardLine(QStringLiteral("Widget"), 10000, 1500)};
    // The totals come from the lines, so this step has to follow the assignment of `lines`. A test
    // that replaces the lines afterwards needs withTotals again.
    return withTotals(input);
}

// A simplified invoice to an anonymous buyer.
inline ZatcaInvoiceInput anonymousSimplified() {
    // The lines stay as they were, so the totals copied from the standard invoice still hold and
    // need no second pass.
    ZatcaInvoiceInput input = standardInvoice();
    input.isSimplified = true;
    input.buyerName.reset();
    input.buyerVatNumber.reset();
    input.buyerAddress.reset();
    input.sellerCrn.reset();
    return input;
}

// What a company asks for when it starts onboarding: both invoice kinds unless `types` says
// otherwise, with the OTP padded as a user might type it.
inline ZatcaOnboardingRequest onboardingRequest(ZatcaApiEnvironment environment = ZatcaApiEnvironment::simulation,
                                                const QString& types = QStringLiteral("1100")) {
    ZatcaOnboardingRequest r;
    r.environment = environment;
    // Not the seller of standardInvoice: the VAT number there is 300000000000003. An invoice from
    // that builder does not match this onboarding until a test sets the seller itself.
    r.seller = {QStringLiteral("Kelvaro Trading"), QStringLiteral("399999999900003"), QStringLiteral("1010010000"),
                ZatcaPartyAddress{QStringLiteral("Prince Sultan"), QStringLiteral("2322"), QStringLiteral("Al-Murabba"),
                                  QStringLiteral("Riyadh"), QStringLiteral("23333"), QStringLiteral("SA")}};
    r.otp = QStringLiteral(" 123456 ");
    r.commonName = QStringLiteral("Kelvaro-EGS-1");
    r.organizationUnit = QStringLiteral("Riyadh Branch");
    r.egsSerial = QStringLiteral("1-Kelvaro|2-Desktop|3-0001");
    r.invoiceType = types;
    r.location = QStringLiteral("RRRD2929");
    r.industry = QStringLiteral("Retail");
    return r;
}

// Reads the QR code's tag-length-value fields back, as a phone's reader would.
inline std::map<int, QByteArray> parseTlv(const QByteArray& base64) {
    const QByteArray bytes = QByteArray::fromBase64(base64);
    std::map<int, QByteArray> out;
    // Each round needs at least a tag and a length byte, so a single trailing byte ends the loop.
    // Bytes 01 03 61 62 63 give tag 1 with the value "abc" and move `i` from 0 to 5, where the
    // next tag starts.
    for (qsizetype i = 0; i + 1 < bytes.size();) {
        // Through unsigned char, because a plain char may be signed and would turn a byte such as
        // 0x81 into a negative number.
        const int tag = static_cast<unsigned char>(bytes[i++]);
        int length = static_cast<unsigned char>(bytes[i++]);
        // The marker 0x81 says the length is in the following byte, as needed for 128 to 255: 81
        // 90 means 144 bytes of value.
        if (length == 0x81 && i < bytes.size()) length = static_cast<unsigned char>(bytes[i++]);
        // A tag that occurs twice keeps its last value, and a length running past the end yields
        // just the bytes that are left.
        out[tag] = bytes.mid(i, length);
        i += length;
    }
    return out;
}
inline std::map<int, QByteArray> parseTlv(const QString& base64) { return parseTlv(base64.toLatin1()); }

// The hash as the authority's tools compute it: the three excluded parts dropped by an identity
// stylesheet, then canonical XML 1.1 by xmllint, SHA-256 and base64.
inline QString hashByRealTools(const QString& xml) {
    // The first template copies each node and attribute. The three empty ones match by name, which
    // gives them a higher default priority in XSLT, so the elements they match vanish with their
    // content. Whitespace around those elements is copied and therefore counts in the hash.
    static const QByteArray stylesheet =
        R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:ext=")" +
        ubl_names::extensionsNamespace + R"(" xmlns:cac=")" + ubl_names::aggregateNamespace + R"(" xmlns:cbc=")" +
        ubl_names::basicNamespace + R"xsl(">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="ext:UBLExtensions"/>
  <xsl:template match="cac:Signature"/>
  <xsl:template match="cac:AdditionalDocumentReference[normalize-space(cbc:ID)='QR']"/>
</xsl:stylesheet>)xsl";
    QTemporaryDir dir;
    QFile file(dir.filePath("drop.xsl"));
    file.open(QIODevice::WriteOnly);
    file.write(stylesheet);
    // Closing flushes the stylesheet to disk before xsltproc, a separate process, opens it.
    file.close();
    const ToolResult stripped = runTool("xsltproc", {file.fileName(), "-"}, xml.toUtf8());
    if (stripped.exitCode != 0) throw std::runtime_error("xsltproc: " + stripped.err.toStdString());
    const ToolResult canonical = runTool("xmllint", {"--c14n11", "-"}, stripped.out);
    if (canonical.exitCode != 0) throw std::runtime_error("xmllint: " + canonical.err.toStdString());
    // `-binary` gives the 32 raw digest bytes. The base64 is taken over those, 44 characters long,
    // and not over the hexadecimal text openssl prints otherwise.
    const ToolResult digest = runTool("openssl", {"dgst", "-sha256", "-binary"}, canonical.out);
    return QString::fromLatin1(digest.out.toBase64());
}

// Keys and certificates made by the openssl command line once per test run.
class OpenSslMaterial {
public:
    // Built at the first call. If an openssl step throws in the constructor, the static stays
    // uninitialised and the next call tries again.
    static OpenSslMaterial& instance() {
        static OpenSslMaterial material;
        return material;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QByteArray file(const QString& name) const {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + name.toStdString());
        return f.readAll();
    }
    // The certificate's DER as base64 text without armour.
    QString certificateBase64(const QString& name = QStringLiteral("cert.der")) const {
        return QString::fromLatin1(file(name).toBase64());
    }
    // Runs inside the shared directory, so plain file names in `arguments` resolve there and a
    // file a test creates this way can be read back with file(). Such files stay for later tests
    // in the same process, so names must not clash with the ones made in the constructor.
    void openssl(const QStringList& arguments) const {
        const ToolResult result = runTool(QStringLiteral("openssl"), arguments, {}, dir_.path());
        if (result.exitCode != 0)
            throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " + result.err.toStdString());
    }

private:
    OpenSslMaterial() {
        // This key has to come first: the PKCS#8 copy, the public key and the certificate below
        // are all derived from key.pem and so belong to one pair.
        openssl({"ecparam", "-name", "secp256k1", "-genkey", "-noout", "-out", "key.pem"});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", "key.pem", "-out", "key-pkcs8.pem"});
        openssl({"ec", "-in", "key.pem", "-pubout", "-out", "pub.pem"});
        // The issuer has a multi-valued RDN and an attribute outside the short-name table, and a
        // 20-byte serial whose top bit is set.
        openssl({"req", "-new", "-x509", "-key", "key.pem", "-days", "30", "-multivalue-rdn", "-subj",
                 "/C=SA/O=Tax & Co <Test>/OU=Unit A+OU=Unit B/2.5.4.97=VATSA-300000000000003/CN=Issuing CA",
                 "-set_serial", "0x8f1e2d3c4b5a69788796a5b4c3d2e1f0ffeeddcc", "-outform", "DER", "-out", "cert.der"});
        // A second, unrelated key on another curve, in the same two encodings. No certificate is
        // made for it.
        openssl({"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "p256.pem"});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", "p256.pem", "-out", "p256-pkcs8.pem"});
    }
    // Deleted with its contents when the static instance is destroyed at program exit, so paths
    // from path() are good only during the run.
    QTemporaryDir dir_;
};

}  // namespace zatca_fixtures
