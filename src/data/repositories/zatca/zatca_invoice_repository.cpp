#include "data/repositories/zatca/zatca_invoice_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_ubl_names.h"
#include "data/repositories/zatca/zatca_xml.h"

#include <QDebug>
#include <QTimeZone>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

const QString notSubmitted = enumName(ZatcaClearanceStatus::notSubmitted);
const QString rejected = enumName(ZatcaClearanceStatus::rejected);

bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

bool isElement(const xmlNode* node, const QByteArray& namespaceUri, const char* localName) {
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           namespaceUri == reinterpret_cast<const char*>(node->ns->href) &&
           qstrcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

void collect(const xmlNode* node, const QByteArray& namespaceUri, const char* localName, std::vector<const xmlNode*>& out) {
    for (const xmlNode* n = node; n; n = n->next) {
        if (isElement(n, namespaceUri, localName)) out.push_back(n);
        if (n->type == XML_ELEMENT_NODE) collect(n->children, namespaceUri, localName, out);
    }
}

QString trimmedContent(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    return text;
}

std::vector<ZatcaValidationMessage> textMessages(const Json& results, const char* name) {
    std::vector<ZatcaValidationMessage> messages;
    const auto list = results.find(name);
    if (list == results.end() || !list->is_array()) return messages;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        const auto code = entry.find("code");
        const auto message = entry.find("message");
        if (code == entry.end() || !code->is_string() || message == entry.end() || !message->is_string()) continue;
        messages.push_back({QString::fromStdString(code->get<std::string>()), QString::fromStdString(message->get<std::string>())});
    }
    return messages;
}

// A stored answer as a JSON object; none for anything else.
std::optional<Json> parsedObject(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    Json json = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

// The validation results' errors and then warnings.
std::vector<ZatcaValidationMessage> messagesOf(const Json& answer) {
    const auto results = answer.find("validationResults");
    if (results == answer.end() || !results->is_object()) return {};
    std::vector<ZatcaValidationMessage> messages = textMessages(*results, "errorMessages");
    for (auto& warning : textMessages(*results, "warningMessages")) messages.push_back(std::move(warning));
    return messages;
}

bool isAttemptWithoutAnswer(const Json& answer) {
    const auto marker = answer.find("kelvaroAttemptWithoutAnswer");
    return marker != answer.end() && marker->is_boolean() && marker->get<bool>();
}

bool mentionsHeldHash(const std::vector<ZatcaValidationMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const ZatcaValidationMessage& m) {
        return m.text().toLower().contains(QLatin1String("invoice hash previously submitted"));
    });
}

}  // namespace

ZatcaInvoiceRepository::ZatcaInvoiceRepository(AppDatabase& db, const AccessGuard* guard, ZatcaChainTipStore* tips, Clock clock)
    : db_(db), guard_(guard), tips_(tips), clock_(std::move(clock)) {}

void ZatcaInvoiceRepository::requireIssuing() const {
    if (guard_) guard_->require(OperatorPermissions::canPostVouchers, GuardedAction::issueEInvoices);
}

std::vector<Voucher> ZatcaInvoiceRepository::invoiceableVouchers() const {
    // A candidate is left out when a posted reversal names it by id or by number; a voucher with
    // a standing (not rejected) invoice is left out too. Each exclusion is one uncorrelated set,
    // built once per call.
    return db_.vouchers().select(
        QStringLiteral(
            "WHERE status = ? AND voucher_type IN (?, ?) "
            "AND (reversal_of_voucher_id IS NULL) AND (reversal_of_voucher_number IS NULL OR reversal_of_voucher_number = '') "
            "AND id NOT IN (SELECT z.voucher_id FROM zatca_invoices z WHERE z.clearance_status <> ?) "
            "AND id NOT IN (SELECT r.reversal_of_voucher_id FROM vouchers r WHERE r.status = ? "
            "AND r.reversal_of_voucher_id IS NOT NULL) "
            "AND voucher_number NOT IN (SELECT r.reversal_of_voucher_number FROM vouchers r WHERE r.status = ? "
            "AND r.reversal_of_voucher_number IS NOT NULL AND r.reversal_of_voucher_number <> '') "
            "ORDER BY voucher_date DESC"),
        {enumName(VoucherStatus::posted), enumName(VoucherType::sales), enumName(VoucherType::creditNote), rejected,
         enumName(VoucherStatus::posted), enumName(VoucherStatus::posted)});
}

std::int64_t ZatcaInvoiceRepository::generateAndPersistInvoice(const ZatcaInvoiceInput& input,
                                                               ZatcaSigningCredentials& credentials) {
    requireIssuing();
    return generateAndPersistInvoice(input, credentials.signer());
}

std::int64_t ZatcaInvoiceRepository::generateAndPersistInvoice(const ZatcaInvoiceInput& input,
                                                               const std::optional<ZatcaSigner>& signer) {
    requireIssuing();
    const QString chain = ZatcaChain::of(signer ? std::optional(signer->environment()) : std::nullopt);
    const std::optional<ZatcaChainTip> tip = tips_ ? tips_->read(chain) : std::nullopt;

    struct Generated {
        std::int64_t id;
        ZatcaChainTip tip;
    };
    const Generated generated = db_.transaction([&]() -> Generated {
        if (db_.zatcaInvoices().selectOne(QStringLiteral("WHERE voucher_id = ? AND clearance_status <> ? LIMIT 1"),
                                          {input.voucherId, rejected})) {
            throw RefusedState(QStringLiteral("Voucher %1 already has an e-invoice that stands.").arg(input.voucherId),
                               RefusalReason::eInvoiceAlreadyMade);
        }
        const auto& counters = db_.zatcaInvoiceCounter();
        const auto rows = counters.select(QStringLiteral("WHERE environment = ? LIMIT 2"), {chain});
        if (rows.size() > 1) throw std::logic_error("Two counter rows name the chain " + chain.toStdString());
        std::optional<ZatcaInvoiceCounterData> counter = rows.empty() ? std::nullopt : std::optional(rows.front());
        if (!counter) {
            auto legacy = counters.selectOne(
                QStringLiteral("WHERE environment IS NULL OR environment = '' OR environment = 'unrecorded' ORDER BY id LIMIT 1"));
            if (legacy) {
                const bool emptyEnvironment = !hasText(legacy->environment);
                const bool signedLegacy = !db_.customSelect(
                    QStringLiteral("SELECT 1 FROM zatca_invoices WHERE environment = 'unrecorded' "
                                   "AND digital_signature_base64 IS NOT NULL AND digital_signature_base64 <> '' LIMIT 1")).empty();
                // A signed chain takes over any legacy counter; the unsigned chain only one that
                // never served signed invoices.
                if (signer || (emptyEnvironment && !signedLegacy)) {
                    ZatcaInvoiceCounterCompanion adopt;
                    adopt.environment = std::optional(chain);
                    counters.update(adopt, QStringLiteral("WHERE id = ?"), {legacy->id});
                    legacy->environment = chain;
                    counter = std::move(legacy);
                }
            }
        }

        const std::int64_t lastIcv = counter ? counter->lastIcv : 0;
        QString previousHash = counter && hasText(counter->lastInvoiceHash) ? *counter->lastInvoiceHash : ZatcaHashChain::genesisHash();
        std::int64_t base = lastIcv;
        // The tip outlives the file: after an older copy was restored it is ahead and wins.
        if (tip && tip->icv > lastIcv) {
            base = tip->icv;
            previousHash = tip->hash;
        }
        const std::int64_t icv = base + 1;
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDateTime now = clock_().toUTC();
        const ZatcaAssembledDocument document = ZatcaDocumentAssembler::assemble(icv, input, previousHash, signer, now, uuid);

        ZatcaInvoicesCompanion row = ZatcaInvoicesCompanion::insert(input.voucherId, icv, document.invoiceUuid, previousHash,
                                                                    document.invoiceHash, document.ublXml,
                                                                    ZatcaClearanceStatus::notSubmitted);
        row.environment = chain;
        row.qrCodeBase64 = std::optional(document.qrCodeBase64);
        row.digitalSignatureBase64 = document.digitalSignatureBase64;
        if (signer) {
            const ZatcaCertificateInfo& certificate = signer->certificate();
            row.publicKeyBase64 = std::optional(QString::fromLatin1(certificate.publicKey.toBase64()));
            row.publicKeySignatureBase64 = std::optional(QString::fromLatin1(certificate.publicKeySignature.toBase64()));
        }
        const std::int64_t id = db_.zatcaInvoices().insert(row);

        if (!counter) {
            ZatcaInvoiceCounterCompanion fresh;
            fresh.environment = std::optional(chain);
            fresh.lastIcv = icv;
            fresh.lastInvoiceHash = std::optional(document.invoiceHash);
            counters.insert(fresh);
        } else {
            ZatcaInvoiceCounterCompanion advance;
            advance.lastIcv = icv;
            advance.lastInvoiceHash = std::optional(document.invoiceHash);
            // Only while nobody advanced the chain since it was read.
            if (counters.update(advance, QStringLiteral("WHERE id = ? AND last_icv = ?"), {counter->id, lastIcv}) != 1) {
                throw ZatcaChainConflictException(lastIcv);
            }
        }
        audit(QStringLiteral("einvoice_generate"), db_.zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {id}));
        return {id, {icv, document.invoiceHash}};
    });

    // Written after the commit, so a generation that rolled back never leaves the tip ahead.
    if (tips_) {
        try {
            tips_->write(chain, generated.tip);
        } catch (const std::exception& error) {
            // The invoice and the file's counter are stored; only the copy outside the file is
            // behind, and a tip behind the counter is never used.
            qWarning("The e-invoice chain tip could not be stored: %s", error.what());
        }
    }
    return generated.id;
}

void ZatcaInvoiceRepository::audit(const QString& action, const ZatcaInvoice& row) const {
    if (!guard_) return;
    Json snapshot;
    snapshot["voucherId"] = row.voucherId;
    snapshot["chain"] = JsonText::text(row.environment);
    snapshot["icv"] = row.icv;
    snapshot["uuid"] = JsonText::text(row.invoiceUuid);
    snapshot["invoiceHash"] = JsonText::text(row.invoiceHash);
    snapshot["status"] = JsonText::text(enumName(row.clearanceStatus));
    guard_->record(QStringLiteral("zatca_invoice"), row.id, action, snapshot);
}

ZatcaSubmissionResult ZatcaInvoiceRepository::submitToZatca(std::int64_t invoiceId, ZatcaApiClient& client,
                                                            ZatcaSigningCredentials& credentials) {
    requireIssuing();
    const std::optional<ZatcaCsid> csid = credentials.productionCsid();
    if (!csid) throw RefusedState(QStringLiteral("The company is not onboarded with ZATCA."), RefusalReason::eInvoiceNeedsOnboarding);
    return submitToZatca(invoiceId, client, *csid);
}

ZatcaSubmissionResult ZatcaInvoiceRepository::submitToZatca(std::int64_t invoiceId, ZatcaApiClient& client, const ZatcaCsid& csid) {
    requireIssuing();
    const ZatcaInvoice row = db_.zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {invoiceId});
    if (!hasText(row.digitalSignatureBase64)) {
        throw RefusedState(QStringLiteral("This invoice was generated before the company was onboarded with ZATCA. It carries "
                                          "no signature, so ZATCA would refuse it."),
                           RefusalReason::eInvoiceUnsigned);
    }
    if (row.clearanceStatus != ZatcaClearanceStatus::notSubmitted) {
        throw RefusedState(QStringLiteral("This invoice has already been submitted to ZATCA."),
                           RefusalReason::eInvoiceAlreadySubmitted);
    }
    const QString publicKey = QString::fromLatin1(ZatcaCertificateInfo::fromBase64(csid.certificateBase64()).publicKey.toBase64());
    const QString otherOnboarding = QStringLiteral("This invoice was signed under a different ZATCA onboarding from the one now in use.");
    if (row.environment != QLatin1String("unrecorded") && row.environment != enumName(client.environment())) {
        throw RefusedState(otherOnboarding, RefusalReason::eInvoiceOtherOnboarding);
    }
    if (row.publicKeyBase64.value_or(QString()) != publicKey) throw RefusedState(otherOnboarding, RefusalReason::eInvoiceOtherOnboarding);

    const bool simplified = isSimplifiedDocument(row.ublXml);
    ZatcaSubmissionResult result;
    try {
        result = simplified ? client.reportSimplified(row.invoiceHash, csid, row.ublXml, row.invoiceUuid)
                            : client.clearStandard(row.invoiceHash, csid, row.ublXml, row.invoiceUuid);
    } catch (const ZatcaApiException& error) {
        if (error.failure() == ZatcaApiFailure::serverError || error.failure() == ZatcaApiFailure::unreachable) {
            storeAttemptWithoutAnswer(invoiceId, error.failure());
        }
        throw;
    }

    const bool ok = result.accepted() || result.heldAlready();
    const ZatcaClearanceStatus status =
        !ok ? ZatcaClearanceStatus::rejected : simplified ? ZatcaClearanceStatus::reported : ZatcaClearanceStatus::cleared;
    std::optional<QString> keptXml;
    std::optional<QString> keptQr;
    if (status == ZatcaClearanceStatus::cleared && result.clearedInvoice) {
        // The authority's stamped copy replaces ours only when it is the same invoice.
        try {
            if (ZatcaHashChain::hashInvoiceXml(*result.clearedInvoice) == row.invoiceHash) {
                keptXml = result.clearedInvoice;
                keptQr = qrOf(*keptXml);
            }
        } catch (const ZatcaXmlError&) {
            keptXml.reset();
            keptQr.reset();
        }
    }

    db_.transaction([&] {
        ZatcaInvoicesCompanion update;
        update.clearanceStatus = status;
        if (keptXml) update.ublXml = *keptXml;
        if (keptQr) update.qrCodeBase64 = keptQr;
        update.zatcaSubmissionResponseJson = std::optional(result.responseBody);
        if (ok) update.clearedAt = std::optional(clock_());
        // Only while unsubmitted: an outcome recorded meanwhile by another submission stands.
        const int changed = db_.zatcaInvoices().update(update, QStringLiteral("WHERE id = ? AND clearance_status = ?"),
                                                       {invoiceId, notSubmitted});
        if (changed == 1) {
            audit(QStringLiteral("einvoice_submit"), db_.zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {invoiceId}));
        }
    });
    return result;
}

void ZatcaInvoiceRepository::storeAttemptWithoutAnswer(std::int64_t invoiceId, ZatcaApiFailure failure) const {
    Json marker;
    marker["kelvaroAttemptWithoutAnswer"] = true;
    marker["at"] = clock_().toUTC().toString(Qt::ISODateWithMs).toStdString();
    marker["failure"] = enumName(failure).toStdString();
    ZatcaInvoicesCompanion update;
    update.zatcaSubmissionResponseJson = std::optional(QString::fromStdString(marker.dump()));
    db_.zatcaInvoices().update(update, QStringLiteral("WHERE id = ? AND clearance_status = ?"), {invoiceId, notSubmitted});
}

std::vector<ZatcaInvoiceListItem> ZatcaInvoiceRepository::invoiceList() const {
    std::vector<ZatcaInvoiceListItem> items;
    db_.customSelectEach(
        QStringLiteral("SELECT z.id, v.voucher_number, z.icv, z.qr_code_base64, z.invoice_hash, z.clearance_status, "
                       "z.environment, z.digital_signature_base64 IS NOT NULL AND z.digital_signature_base64 <> '', "
                       "z.zatca_submission_response_json FROM zatca_invoices z JOIN vouchers v ON v.id = z.voucher_id "
                       "ORDER BY z.generated_at DESC, z.id DESC"),
        {}, [&items](const ResultRow& r) {
            ZatcaInvoiceListItem item;
            item.id = r.at(0).integer();
            item.voucherNumber = r.at(1).text();
            item.icv = r.at(2).integer();
            if (!r.at(3).isNull()) item.qrCodeBase64 = r.at(3).text();
            item.invoiceHash = r.at(4).text();
            item.status = enumFromName<ZatcaClearanceStatus>(r.at(5).text()).value_or(ZatcaClearanceStatus::notSubmitted);
            item.chain = r.at(6).text();
            item.isSigned = r.at(7).integer() != 0;
            // The stored answer is parsed once for both readings.
            const std::optional<Json> answer = r.at(8).isNull() ? std::nullopt : parsedObject(r.at(8).text());
            item.attemptWithoutAnswer = answer && isAttemptWithoutAnswer(*answer);
            if (answer) item.messages = messagesOf(*answer);
            item.previouslySubmitted = item.status != ZatcaClearanceStatus::rejected && mentionsHeldHash(item.messages);
            items.push_back(std::move(item));
        });
    return items;
}

TableWatch* ZatcaInvoiceRepository::watchInvoices(QObject* context,
                                                  std::function<void(std::vector<ZatcaInvoiceListItem>)> onResult,
                                                  std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<ZatcaInvoiceListItem>>(db_, {QStringLiteral("zatca_invoices"), QStringLiteral("vouchers")},
                                                         context, [this] { return invoiceList(); }, std::move(onResult),
                                                         std::move(onError));
}

std::vector<ZatcaValidationMessage> ZatcaInvoiceRepository::messagesFromResponse(const std::optional<QString>& text) {
    const std::optional<Json> json = text ? parsedObject(*text) : std::nullopt;
    return json ? messagesOf(*json) : std::vector<ZatcaValidationMessage>{};
}

bool ZatcaInvoiceRepository::hadAttemptWithoutAnswer(const std::optional<QString>& text) {
    const std::optional<Json> json = text ? parsedObject(*text) : std::nullopt;
    return json && isAttemptWithoutAnswer(*json);
}

bool ZatcaInvoiceRepository::isSimplifiedDocument(const QString& xml) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    std::vector<const xmlNode*> codes;
    collect(xmlDocGetRootElement(doc.get()), ubl_names::basicNamespace, "InvoiceTypeCode", codes);
    if (codes.size() != 1) {
        throw ZatcaXmlError(QStringLiteral("The document has %1 invoice type codes instead of one").arg(codes.size()));
    }
    xmlChar* name = xmlGetProp(codes.front(), reinterpret_cast<const xmlChar*>("name"));
    const QString value = name ? QString::fromUtf8(reinterpret_cast<const char*>(name)) : QString();
    xmlFree(name);
    return value.startsWith(QLatin1String("02"));
}

std::optional<QString> ZatcaInvoiceRepository::qrOf(const QString& xml) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    std::vector<const xmlNode*> references;
    collect(xmlDocGetRootElement(doc.get()), ubl_names::aggregateNamespace, "AdditionalDocumentReference", references);
    for (const xmlNode* reference : references) {
        const xmlNode* id = reference->children;
        while (id && !isElement(id, ubl_names::basicNamespace, "ID")) id = id->next;
        if (!id || trimmedContent(id) != QLatin1String("QR")) continue;
        std::vector<const xmlNode*> objects;
        collect(reference->children, ubl_names::basicNamespace, "EmbeddedDocumentBinaryObject", objects);
        if (objects.empty()) return std::nullopt;
        const QString text = trimmedContent(objects.front());
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    return std::nullopt;
}
