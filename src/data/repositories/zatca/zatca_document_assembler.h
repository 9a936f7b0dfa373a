#pragma once

#include "core/money/big_int.h"
#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

// What signing needs: the authority's certificate, the private key and the environment of the
// onboarding that produced them. The certificate is read on first use and kept for the signer's
// life, whichever copy reads it. The key never prints itself.
class ZatcaSigner {
public:
    ZatcaSigner(QString certificateBase64, QString privateKeyPem, ZatcaApiEnvironment environment);

    const QString& certificateBase64() const { return state_->certificateBase64; }
    const QString& privateKeyPem() const { return state_->privateKeyPem; }
    ZatcaApiEnvironment environment() const { return state_->environment; }
    // Fails with the reader's ZatcaFormatError when the certificate cannot be read.
    const ZatcaCertificateInfo& certificate() const;

private:
    struct State {
        // The key text is overwritten with the last copy of the signer, unless another holder
        // still shares it.
        ~State();
        QString certificateBase64;
        QString privateKeyPem;
        ZatcaApiEnvironment environment;
        std::once_flag once;
        std::optional<ZatcaCertificateInfo> certificate;
    };
    std::shared_ptr<State> state_;
};

// The finished document does not canonicalise as the authority would: no invoice may be stored from it.
class ZatcaHashMismatchError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct ZatcaAssembledDocument {
    QString ublXml;
    QString invoiceHash;
    QString invoiceUuid;
    QString qrCodeBase64;
    std::optional<QString> digitalSignatureBase64;
};

// The one pipeline from an invoice input to the finished e-invoice: document, hash, signature,
// QR code, and a final check that the hash did not change while they were added. Stores nothing.
class ZatcaDocumentAssembler {
public:
    static ZatcaAssembledDocument assemble(std::int64_t icv, const ZatcaInvoiceInput& input,
                                           const QString& previousInvoiceHash, const std::optional<ZatcaSigner>& signer,
                                           const QDateTime& signingTime, const QString& invoiceUuid);
    // The amount text of the QR totals, the same as the document's amounts.
    static QString formatAmount(const BigInt& minorUnits);
};
