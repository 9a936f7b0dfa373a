/*
 * Takes a company from a one-time code to a production certificate by moving a stored record
 * through the stages complianceIssued, compliancePassed and onboarded. onboard creates the first
 * record through requestCompliance; after that, it and resume both hand over to advance, which
 * runs the steps the record's stage still lacks. Each step writes its new record only after its
 * gateway calls have succeeded, so a failure leaves the last reached stage in the store as the
 * point to continue from. Gateway errors become ZatcaOnboardingException and carry the authority's
 * messages to the caller.
 */
#include "data/repositories/zatca/zatca_onboarding_service.h"

#include "data/rbac/access_guard.h"
#include "data/rbac/operator_permissions.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_onboarding_exception.h"

#include <QRegularExpression>

namespace {

// Closes the gateway however the work with it ends.
class OpenGateway {
public:
    // The factory must hand over a real gateway, because the destructor and operator* dereference
    // the pointer without testing it.
    explicit OpenGateway(std::unique_ptr<ZatcaOnboardingGateway> gateway) : gateway_(std::move(gateway)) {}
    ~OpenGateway() {
        // Destructors are noexcept by default, so an exception leaving close() would end the
        // program, and it would also replace the onboarding error that may be unwinding at that
        // moment.
        try {
            gateway_->close();
        } catch (...) {
            // Closing releases a connection; a failure there changes nothing already stored.
        }
    }
    // With no copy and no move there is one owner, so close() runs once per gateway.
    OpenGateway(const OpenGateway&) = delete;
    OpenGateway& operator=(const OpenGateway&) = delete;
    ZatcaOnboardingGateway& operator*() const { return *gateway_; }

private:
    std::unique_ptr<ZatcaOnboardingGateway> gateway_;
};

// An empty std::function throws when called, so the test lets callers pass no callback. The
// callback runs on the calling thread between steps, and an exception from it stops the onboarding
// like any other.
void report(const ZatcaOnboardingProgressReport& onProgress, ZatcaOnboardingStep step, int completed = 0, int total = 0) {
    if (onProgress) onProgress({step, completed, total});
}

QString documentCode(ZatcaDocumentType type) { return zatcaDocumentTypeCode(type); }

}  // namespace

// The VAT number and taxpayer name come from the seller, the same identity that requestCompliance
// stores and complianceInput later prints on the samples, so certificate and documents name one
// taxpayer. The one-time code is left out: it travels beside the signing request, not in it.
ZatcaCsrInput ZatcaOnboardingRequest::csrInput() const {
    ZatcaCsrInput input;
    input.commonName = commonName;
    input.vatNumber = seller.vatNumber;
    input.organizationUnit = organizationUnit;
    input.taxpayerName = seller.name;
    input.country = QStringLiteral("SA");
    input.egsSerial = egsSerial;
    input.invoiceType = invoiceType;
    input.location = location;
    input.industry = industry;
    input.environment = zatcaCsrEnvironment(environment);
    return input;
}

// The store is held by reference and the guard by pointer, so both must outlive the service.
ZatcaOnboardingService::ZatcaOnboardingService(ZatcaOnboardingGatewayFactory gateways, ZatcaCredentialStore& store, Clock clock,
                                               UuidGenerator uuids, const AccessGuard* guard)
    : gateways_(std::move(gateways)), store_(store), clock_(std::move(clock)), uuids_(std::move(uuids)), guard_(guard) {}

// Each public operation that touches the store calls this first, so a refused operator neither
// reads nor changes a record.
void ZatcaOnboardingService::requirePermission() const {
    if (guard_) guard_->require(&OperatorPermissions::canManageCompanySettings, GuardedAction::manageEInvoiceOnboarding);
}

QDateTime ZatcaOnboardingService::nowUtc() const { return clock_().toUTC(); }

// There are three cases: nothing stored starts afresh, a stored record of the same environment
// continues, and one of another environment is refused before anything is written. Continuing a
// record that is already onboarded calls no gateway and returns it as it is.
ZatcaOnboardingRecord ZatcaOnboardingService::onboard(std::int64_t companyId, const ZatcaOnboardingRequest& request,
                                                      const ZatcaOnboardingProgressReport& onProgress) {
    requirePermission();
    const std::optional<ZatcaOnboardingRecord> stored = store_.read(companyId);
    if (!stored) {
        // The lambda limits the life of this gateway: it is closed when the compliance record is
        // returned, before advance opens its own.
        ZatcaOnboardingRecord issued = [&] {
            OpenGateway gateway(gateways_(request.environment));
            return requestCompliance(companyId, request, *gateway, onProgress);
        }();
        return advance(companyId, std::move(issued), onProgress);
    }
    if (stored->environment == request.environment) return advance(companyId, *stored, onProgress);
    // A company has one stored record, so starting in another environment would overwrite the key
    // and certificates of the first. The stored environment goes along in the exception so that
    // the caller can name it.
    throw ZatcaOnboardingException(QStringLiteral("This company is already onboarding with ZATCA ") + enumName(stored->environment) +
                                       QStringLiteral(". Remove that onboarding before starting ") + enumName(request.environment) +
                                       QStringLiteral("."),
                                   ZatcaOnboardingFailure::otherEnvironment, {}, std::nullopt, stored->environment);
}

ZatcaOnboardingRecord ZatcaOnboardingService::resume(std::int64_t companyId, const ZatcaOnboardingProgressReport& onProgress) {
    requirePermission();
    std::optional<ZatcaOnboardingRecord> stored = store_.read(companyId);
    if (!stored)
        throw ZatcaOnboardingException(QStringLiteral("This company has not started ZATCA onboarding."), ZatcaOnboardingFailure::notStarted);
    return advance(companyId, std::move(*stored), onProgress);
}

// The record is read first because the audit row needs its environment, stage and VAT number after
// the deletion.
void ZatcaOnboardingService::remove(std::int64_t companyId) {
    requirePermission();
    // An unreadable record fails here, before anything is deleted.
    const std::optional<ZatcaOnboardingRecord> stored = store_.read(companyId);
    store_.remove(companyId);
    // The store is asked to delete even when nothing was read, but an audit row needs both a
    // former record and a guard to write it. A deletion that throws never gets this far, so no row
    // claims a removal that failed.
    if (!stored || !guard_) return;
    Json details;
    details["environment"] = enumName(stored->environment).toStdString();
    details["stage"] = enumName(stored->stage).toStdString();
    details["vatNumber"] = stored->seller.vatNumber.toStdString();
    guard_->record(QStringLiteral("zatca_onboarding"), companyId, QStringLiteral("zatca_onboarding_remove"), details);
}

// Does the first stage: checks the input locally, makes a key pair and signing request, and
// exchanges the request and code for the compliance certificate. The result is stored before it is
// returned.
ZatcaOnboardingRecord ZatcaOnboardingService::requestCompliance(std::int64_t companyId, const ZatcaOnboardingRequest& request,
                                                                ZatcaOnboardingGateway& gateway,
                                                                const ZatcaOnboardingProgressReport& onProgress) {
    // \A and \z tie the match to the whole text, so exactly six ASCII digits pass. " 123456 " is
    // accepted after trimming, while "12345" and "1234567" are refused.
    static const QRegularExpression sixDigits(QStringLiteral("\\A[0-9]{6}\\z"));
    const QString otp = request.otp.trimmed();
    if (!sixDigits.match(otp).hasMatch())
        throw ZatcaOnboardingException(QStringLiteral("The OTP from the Fatoora portal is six digits."), ZatcaOnboardingFailure::badOtp);
    // The details are checked before the code is sent, so a mistake found here does not use up a
    // one-time code.
    const ZatcaCsrInput details = request.csrInput();
    const QList<ZatcaCsrProblem> problems = details.problems();
    if (!problems.isEmpty())
        throw ZatcaOnboardingException(details.validate().join(u' '), ZatcaOnboardingFailure::detailsInvalid, problems);

    report(onProgress, ZatcaOnboardingStep::generatingKey);
    ZatcaCsr csr = ZatcaCsrBuilder::build(details);
    report(onProgress, ZatcaOnboardingStep::requestingComplianceCsid);
    ZatcaCsid csid;
    try {
        csid = gateway.requestComplianceCsid(csr.csrPem, otp);
    } catch (const ZatcaApiException& error) {
        // The new key is dropped with the request: nothing is stored, and a new start needs a new code.
        csr.privateKeyPem.fill(QChar(0));
        // Only invalidRequest counts as a refusal that the user can act on by checking code and
        // details. Other failures are reported as an incomplete request.
        const bool refused = error.failure() == ZatcaApiFailure::invalidRequest;
        throw ZatcaOnboardingException(
            refused ? QStringLiteral("ZATCA did not issue a compliance certificate. Check the OTP has not expired or been used, "
                                     "and that the details match the Fatoora portal.")
                    : QStringLiteral("The compliance certificate request did not complete."),
            refused ? ZatcaOnboardingFailure::complianceCertificateRefused : ZatcaOnboardingFailure::complianceCertificateIncomplete,
            {}, std::nullopt, std::nullopt, error.authorityMessages(), error);
    }
    ZatcaOnboardingRecord record;
    record.environment = request.environment;
    record.stage = ZatcaOnboardingStage::complianceIssued;
    record.seller = request.seller;
    record.invoiceTypeMap = request.invoiceType;
    // The certificate was requested for this key, and runComplianceChecks signs with the pair, so
    // both must be stored in the same record.
    record.privateKeyPem = csr.privateKeyPem;
    record.complianceCsid = csid;
    record.updatedAt = nowUtc();
    store_.write(companyId, record);
    return record;
}

// Brings a record from any stage to onboarded. A complianceIssued record goes through both steps,
// a compliancePassed one only through the production request, and an onboarded one through
// neither.
ZatcaOnboardingRecord ZatcaOnboardingService::advance(std::int64_t companyId, ZatcaOnboardingRecord record,
                                                      const ZatcaOnboardingProgressReport& onProgress) {
    if (record.stage != ZatcaOnboardingStage::onboarded) {
        OpenGateway gateway(gateways_(record.environment));
        // The step's result replaces the record, so the next test sees compliancePassed and goes
        // on in the same call. Turning the second test into an else would stop after the checks.
        if (record.stage == ZatcaOnboardingStage::complianceIssued) record = runComplianceChecks(companyId, record, *gateway, onProgress);
        if (record.stage == ZatcaOnboardingStage::compliancePassed) record = requestProduction(companyId, record, *gateway, onProgress);
    }
    report(onProgress, ZatcaOnboardingStep::done);
    return record;
}

// Signs and submits one sample after another and stores compliancePassed only when all were
// accepted. Progress within the loop is not stored, so a resume after a failure on the fourth
// sample starts again at the first.
ZatcaOnboardingRecord ZatcaOnboardingService::runComplianceChecks(std::int64_t companyId, const ZatcaOnboardingRecord& record,
                                                                  ZatcaOnboardingGateway& gateway,
                                                                  const ZatcaOnboardingProgressReport& onProgress) {
    const QList<ZatcaComplianceDocument> documents = complianceDocumentsFor(record);
    const std::optional<ZatcaSigner> signer =
        ZatcaSigner(record.complianceCsid.certificateBase64(), record.privateKeyPem, record.environment);
    // Each run starts a fresh hash chain, in which every sample carries the hash of the one before
    // it. This matches the numbering below, which also restarts at 1.
    QString previousHash = ZatcaHashChain::genesisHash();
    const int total = static_cast<int>(documents.size());
    for (int i = 0; i < total; ++i) {
        const ZatcaComplianceDocument& document = documents[i];
        // The count is of finished samples: with six documents the loop reports 0 to 5 of 6, and
        // the report after the loop gives 6 of 6.
        report(onProgress, ZatcaOnboardingStep::runningComplianceChecks, i, total);
        // Time and UUID are taken once per sample because each is used twice: the time in the
        // invoice input and in the assembler, the UUID in the document and in the submission.
        const QDateTime time = nowUtc();
        const QString uuid = uuids_();
        const ZatcaAssembledDocument assembled =
            ZatcaDocumentAssembler::assemble(i + 1, complianceInput(document, record.seller, time), previousHash, signer, time, uuid);
        previousHash = assembled.invoiceHash;
        ZatcaComplianceCheckResult result;
        try {
            result = gateway.checkComplianceInvoice(assembled.invoiceHash, record.complianceCsid, assembled.ublXml, uuid);
        } catch (const ZatcaApiException& error) {
            throw ZatcaOnboardingException(QStringLiteral("The compliance check for the ") + label(document) +
                                               QStringLiteral(" did not complete."),
                                           ZatcaOnboardingFailure::complianceCheckIncomplete, {}, document, std::nullopt,
                                           error.authorityMessages(), error);
        }
        // Here the call itself worked and the authority said no, so the messages come from the
        // result and not from an exception.
        if (!result.accepted)
            throw ZatcaOnboardingException(QStringLiteral("ZATCA refused the ") + label(document) + QStringLiteral(" in the compliance check."),
                                           ZatcaOnboardingFailure::complianceCheckRefused, {}, document, std::nullopt, result.messages);
    }
    report(onProgress, ZatcaOnboardingStep::runningComplianceChecks, total, total);
    const ZatcaOnboardingRecord passed = record.advancedTo(ZatcaOnboardingStage::compliancePassed, nowUtc());
    store_.write(companyId, passed);
    return passed;
}

// Exchanges the compliance certificate for the production one. On failure the stored stage stays
// compliancePassed, so a resume repeats this request without running the checks again.
ZatcaOnboardingRecord ZatcaOnboardingService::requestProduction(std::int64_t companyId, const ZatcaOnboardingRecord& record,
                                                                ZatcaOnboardingGateway& gateway,
                                                                const ZatcaOnboardingProgressReport& onProgress) {
    report(onProgress, ZatcaOnboardingStep::requestingProductionCsid);
    ZatcaCsid production;
    try {
        production = gateway.requestProductionCsid(record.complianceCsid);
    } catch (const ZatcaApiException& error) {
        throw ZatcaOnboardingException(QStringLiteral("ZATCA did not issue a production certificate."),
                                       ZatcaOnboardingFailure::productionCertificateRefused, {}, std::nullopt, std::nullopt,
                                       error.authorityMessages(), error);
    }
    // The production certificate and the new stage go into one write, so a stored onboarded record
    // comes with its certificate.
    const ZatcaOnboardingRecord onboarded = record.advancedTo(ZatcaOnboardingStage::onboarded, nowUtc(), production);
    store_.write(companyId, onboarded);
    return onboarded;
}

// The order fixes the samples' places in the hash chain. A record that issues both kinds gives six
// documents, one kind gives three, and neither gives an empty list.
QList<ZatcaComplianceDocument> ZatcaOnboardingService::complianceDocumentsFor(const ZatcaOnboardingRecord& record) {
    QList<ZatcaComplianceDocument> documents;
    const auto add = [&](bool simplified) {
        for (const ZatcaDocumentType type : {ZatcaDocumentType::invoice, ZatcaDocumentType::creditNote, ZatcaDocumentType::debitNote})
            documents.append({simplified, type});
    };
    if (record.issuesStandard()) add(false);
    if (record.issuesSimplified()) add(true);
    return documents;
}

QString ZatcaOnboardingService::label(const ZatcaComplianceDocument& document) {
    QString kind = document.isSimplified ? QStringLiteral("simplified") : QStringLiteral("standard");
    switch (document.type) {
        case ZatcaDocumentType::invoice:
            return kind + QStringLiteral(" tax invoice");
        case ZatcaDocumentType::creditNote:
            return kind + QStringLiteral(" credit note");
        case ZatcaDocumentType::debitNote:
            return kind + QStringLiteral(" debit note");
    }
    // Reached only by a value outside the three cases. Leaving out a default lets the compiler
    // warn when a document type is added.
    return kind;
}

// Builds a fixed one-line sample that differs only by kind, type, seller and time.
ZatcaInvoiceInput ZatcaOnboardingService::complianceInput(const ZatcaComplianceDocument& document, const ZatcaSellerIdentity& seller,
                                                          const QDateTime& time) {
    const QString kind = document.isSimplified ? QStringLiteral("S") : QStringLiteral("B");
    ZatcaInvoiceInput input;
    input.voucherId = 0;
    input.invoiceNumber = QStringLiteral("COMPLIANCE-") + kind + u'-' + documentCode(document.type);
    input.issueDateTime = time;
    input.supplyDate = time;
    input.isSimplified = document.isSimplified;
    input.documentType = document.type;
    // Credit and debit notes must name the invoice they adjust. 388 is the standard code for a tax
    // invoice, so a standard note refers to COMPLIANCE-B-388; the literal has to agree with what
    // documentCode gives for an invoice.
    if (document.type != ZatcaDocumentType::invoice) {
        input.billingReferenceId = QStringLiteral("COMPLIANCE-") + kind + QStringLiteral("-388");
        input.adjustmentReason = QStringLiteral("Compliance check adjustment");
    }
    input.sellerName = seller.name;
    input.sellerVatNumber = seller.vatNumber;
    input.sellerCrn = seller.crn;
    input.sellerAddress = seller.address;
    // Only standard samples name a buyer; simplified ones leave the buyer fields at their
    // defaults.
    if (!document.isSimplified) {
        input.buyerName = QStringLiteral("Compliance Check Buyer");
        input.buyerVatNumber = QStringLiteral("399999999800003");
        input.buyerAddress = ZatcaPartyAddress{QStringLiteral("King Fahd Road"), QStringLiteral("1234"), QStringLiteral("Al-Olaya"),
                                               QStringLiteral("Riyadh"), QStringLiteral("12211"), QStringLiteral("SA")};
    }
    // The amounts are in minor units and must agree with each other: 1 x 10000 is the line total,
    // 15 percent of it is 1500, and together they make 11500. With a single line, the document
    // totals repeat the line's, so a change to one figure means changing the rest.
    ZatcaInvoiceLineInput line;
    line.description = QStringLiteral("Compliance check item");
    line.quantity = 1;
    line.unitPriceMinor = 10000;
    line.lineTotalMinor = 10000;
    line.vatRatePercent = 15;
    line.vatMinor = 1500;
    line.category = ZatcaVatCategory::standard;
    input.lines = {line};
    input.taxExclusiveMinor = 10000;
    input.vatTotalMinor = 1500;
    input.taxInclusiveMinor = 11500;
    return input;
}
