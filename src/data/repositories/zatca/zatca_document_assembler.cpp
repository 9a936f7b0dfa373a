/*
 * Produces one e-invoice as XML with its hash and QR code, signed when a signer is given. The
 * order of the steps follows from what each needs: the signature is made from the unsigned XML,
 * and the QR code carries both the hash and the signature value, so it comes last. Without a
 * signer the same path runs and the signature parts stay unset. Copies of a signer share one
 * state, which holds the key text and, once read, the certificate.
 */
#include "data/repositories/zatca/zatca_document_assembler.h"

#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_ecdsa.h"
#include "data/repositories/zatca/zatca_qr_builder.h"
#include "data/repositories/zatca/zatca_signature_builder.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"
#include "data/repositories/zatca/zatca_xml.h"

#include <libxml/tree.h>

#include <stdexcept>

namespace {

// Searches depth first in document order, testing each child before its descendants; the node
// passed in is not tested itself. The prefix is compared as written, and an element without one
// never matches.
const xmlNode* findElement(const xmlNode* node, const char* prefix, const char* local) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (child->ns && child->ns->prefix && xmlStrEqual(child->ns->prefix, reinterpret_cast<const xmlChar*>(prefix))
            && xmlStrEqual(child->name, reinterpret_cast<const xmlChar*>(local)))
            return child;
        if (const xmlNode* found = findElement(child, prefix, local)) return found;
    }
    return nullptr;
}

// The signature value as the block carries it, read back the way the authority reads it.
QString signatureValueOf(const QString& signatureXml) {
    const ZatcaXmlDoc doc = parseZatcaXml(signatureXml.toUtf8());
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // findElement looks only below its starting node, so a root that is the signature value itself
    // is tested here.
    const xmlNode* value = root->ns && xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("SignatureValue"))
                               ? root
                               : findElement(root, "ds", "SignatureValue");
    if (!value) throw std::runtime_error("the signature block has no signature value");
    return QString::fromUtf8(zatcaTextContent(value)).trimmed();
}

// The input's texts without the control characters XML cannot carry, so the document and the QR
// code say the same.
ZatcaInvoiceInput withXmlSafeTexts(ZatcaInvoiceInput input) {
    input.sellerName = zatcaXmlSafeText(input.sellerName);
    input.sellerVatNumber = zatcaXmlSafeText(input.sellerVatNumber);
    return input;
}

}  // namespace

ZatcaSigner::State::~State() { zatcaWipeUnsharedText(privateKeyPem); }

ZatcaSigner::ZatcaSigner(QString certificateBase64, QString privateKeyPem, ZatcaApiEnvironment environment)
    : state_(std::make_shared<State>()) {
    state_->certificateBase64 = std::move(certificateBase64);
    state_->privateKeyPem = std::move(privateKeyPem);
    state_->environment = environment;
}

// Copies of the signer may call this from several threads at once: one reads and the others wait.
// The reference stays valid while a copy of the signer lives.
const ZatcaCertificateInfo& ZatcaSigner::certificate() const {
    // A failed read leaves the flag unset, so the next use reads again and fails the same way.
    std::call_once(state_->once, [this] { state_->certificate = ZatcaCertificateInfo::fromBase64(state_->certificateBase64); });
    return *state_->certificate;
}

QString ZatcaDocumentAssembler::formatAmount(const BigInt& minorUnits) { return zatcaDecimal(minorUnits); }

ZatcaAssembledDocument ZatcaDocumentAssembler::assemble(std::int64_t icv, const ZatcaInvoiceInput& rawInput,
                                                        const QString& previousInvoiceHash,
                                                        const std::optional<ZatcaSigner>& signer,
                                                        const QDateTime& signingTime, const QString& invoiceUuid) {
    const ZatcaInvoiceInput input = withXmlSafeTexts(rawInput);
    QString xml = ZatcaUblXmlBuilder::build(icv, input, invoiceUuid, previousInvoiceHash);
    // Taken before anything is attached. This value goes into the QR code and the result, and the
    // finished document is measured against it.
    const QString hash = ZatcaHashChain::hashInvoiceXml(xml);

    std::optional<QString> signatureValue;
    if (signer) {
        const ZatcaCertificateInfo& certificate = signer->certificate();
        const ZatcaSignatureInputs inputs{signer->certificateBase64(), signer->privateKeyPem(), certificate.issuerName,
                                          certificate.serialNumber};
        const QString signatureXml = ZatcaSignatureBuilder::build(inputs, xml, signingTime);
        // Read from the finished block, so the QR code and the result carry the very text that
        // stands in the document.
        signatureValue = signatureValueOf(signatureXml);
        xml = ZatcaUblXmlBuilder::withSignature(xml, signatureXml);
    }

    // The amounts are the total with tax and then the tax alone. The last two fields start unset
    // and are filled below only for a signed document.
    ZatcaQrBuilder::Fields fields{input.sellerName, input.sellerVatNumber, input.issueDateTime,
                                  formatAmount(input.taxInclusiveMinor), formatAmount(input.vatTotalMinor), hash,
                                  signatureValue, std::nullopt, std::nullopt};
    if (signer) {
        fields.publicKey = signer->certificate().publicKey;
        fields.certificateSignature = signer->certificate().publicKeySignature;
    }
    const QString qr = ZatcaQrBuilder::build(fields);
    const QString finalXml = ZatcaUblXmlBuilder::withQrCode(xml, qr);
    const QString check = ZatcaHashChain::hashInvoiceXml(finalXml);
    // Nothing is returned on a mismatch, so a caller never receives a document whose hash differs
    // from the one in its QR code.
    if (check != hash)
        throw ZatcaHashMismatchError(QStringLiteral("Attaching the signature and QR changed the invoice hash (%1 to %2); "
                                               "the document would be refused.")
                                        .arg(hash, check)
                                        .toStdString());
    return {finalXml, hash, invoiceUuid, qr, signatureValue};
}
