#pragma once

#include "core/platform/clock.h"
#include "data/db/tables/vouchers_table.h"
#include "data/db/tables/zatca_invoices_table.h"
#include "data/repositories/zatca/zatca_api_client.h"
#include "data/repositories/zatca/zatca_chain.h"
#include "data/repositories/zatca/zatca_chain_conflict_exception.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_invoice_input.h"
#include "data/repositories/zatca/zatca_signing_credentials.h"
#include "data/repositories/zatca/zatca_validation_message.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;

// One e-invoice as the e-invoicing screen lists it.
struct ZatcaInvoiceListItem {
    std::int64_t id = 0;
    QString voucherNumber;
    std::int64_t icv = 0;
    std::optional<QString> qrCodeBase64;
    QString invoiceHash;
    ZatcaClearanceStatus status = ZatcaClearanceStatus::notSubmitted;
    QString chain;
    bool isSigned = false;
    // The last attempt got no answer (a server error, a time-out or no connection).
    bool attemptWithoutAnswer = false;
    // The authority said it already held this invoice's hash.
    bool previouslySubmitted = false;
    // The stored answer's error messages, then its warnings.
    std::vector<ZatcaValidationMessage> messages;
};

// The one place where e-invoices are made and stored: which vouchers still need one, generating
// one numbered on its chain with the chain's counter in the same transaction, sending it to the
// authority and recording the outcome, and the list the e-invoicing screen watches.
//
// The guard and the tip store are optional: without a guard nothing is checked or audited (the
// year-end count), without a tip store the chain's counter alone numbers invoices.
class ZatcaInvoiceRepository {
public:
    explicit ZatcaInvoiceRepository(AppDatabase& db, const AccessGuard* guard = nullptr,
                                    ZatcaChainTipStore* tips = nullptr, Clock clock = systemClock());

    // Posted sales and credit notes that are not reversals, not reversed, and have no standing
    // e-invoice; newest voucher date first.
    std::vector<Voucher> invoiceableVouchers() const;

    // Makes, signs when a signer is given, and stores the e-invoice of `input`'s voucher with the
    // chain's next counter value; gives the new row's id. The row, the counter and the audit row
    // share one transaction; the chain's tip is written once that transaction has committed, so a
    // rolled-back generation never leaves the tip ahead of the file.
    std::int64_t generateAndPersistInvoice(const ZatcaInvoiceInput& input, const std::optional<ZatcaSigner>& signer);
    // The same with the company's signer when it is onboarded, unsigned otherwise.
    std::int64_t generateAndPersistInvoice(const ZatcaInvoiceInput& input, ZatcaSigningCredentials& credentials);

    // Reports (simplified) or clears (standard) one stored invoice and records the outcome while
    // the invoice is still unsubmitted. Refusals send nothing; a server error or no answer leaves
    // a marker and the invoice may be sent again; the gateway's failures reach the caller.
    ZatcaSubmissionResult submitToZatca(std::int64_t invoiceId, ZatcaApiClient& client, const ZatcaCsid& csid);
    // The same with the company's production certificate; refused before onboarding completes.
    ZatcaSubmissionResult submitToZatca(std::int64_t invoiceId, ZatcaApiClient& client, ZatcaSigningCredentials& credentials);

    // Every e-invoice with its voucher's number, newest generation first.
    std::vector<ZatcaInvoiceListItem> invoiceList() const;
    TableWatch* watchInvoices(QObject* context, std::function<void(std::vector<ZatcaInvoiceListItem>)> onResult,
                              std::function<void(std::exception_ptr)> onError = {}) const;

    // The stored answer's validation errors and then warnings; none for anything unreadable.
    static std::vector<ZatcaValidationMessage> messagesFromResponse(const std::optional<QString>& text);
    // Whether the document's invoice type code names a simplified invoice. Fails on a document
    // that cannot be read or that has not exactly one invoice type code.
    static bool isSimplifiedDocument(const QString& xml);
    // The QR text the document carries, or none.
    static std::optional<QString> qrOf(const QString& xml);
    static bool hadAttemptWithoutAnswer(const std::optional<QString>& text);

private:
    void requireIssuing() const;
    void audit(const QString& action, const ZatcaInvoice& row) const;
    void storeAttemptWithoutAnswer(std::int64_t invoiceId, ZatcaApiFailure failure) const;

    AppDatabase& db_;
    const AccessGuard* guard_;
    ZatcaChainTipStore* tips_;
    Clock clock_;
};
