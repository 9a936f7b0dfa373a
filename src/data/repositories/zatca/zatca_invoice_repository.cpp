/*
 * Numbers, stores and submits e-invoices, and reads them back for the list. Generating reads the
 * chain's counter row, links the new document to the previous hash, and stores the invoice and the
 * advanced counter in one transaction; the tip kept outside the database is read before it and
 * written after it. Submitting picks the reporting or the clearance call from the stored XML and
 * records the outcome only while the row is still unsubmitted. Stored answers go through one
 * streaming reader, shared by the list and the two static readers of an answer.
 */
#include "data/repositories/zatca/zatca_invoice_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/positional_row_reader.h"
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

// These are the names as the clearance_status column stores them, kept for binding in the queries
// below.
const QString notSubmitted = enumName(ZatcaClearanceStatus::notSubmitted);
const QString rejected = enumName(ZatcaClearanceStatus::rejected);

// An empty string counts as absent, so a column holding NULL and one holding '' are treated alike.
bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// Matches by namespace URI and local name, not by prefix, so a document that binds another prefix
// to the same namespace is still read. An element without a namespace never matches.
bool isElement(const xmlNode* node, const QByteArray& namespaceUri, const char* localName) {
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           namespaceUri == reinterpret_cast<const char*>(node->ns->href) &&
           qstrcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// Adds matches in document order, walking siblings in the loop and descending by recursion, also
// below a match. The walk covers the given node and its later siblings, so passing the children of
// an element keeps the search inside that element.
void collect(const xmlNode* node, const QByteArray& namespaceUri, const char* localName, std::vector<const xmlNode*>& out) {
    for (const xmlNode* n = node; n; n = n->next) {
        if (isElement(n, namespaceUri, localName)) out.push_back(n);
        if (n->type == XML_ELEMENT_NODE) collect(n->children, namespaceUri, localName, out);
    }
}

QString trimmedContent(const xmlNode* node) {
    // libxml2 returns a copy that the caller owns, hence the xmlFree below. A null result reads as
    // empty text.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    return text;
}

// What the list needs of one stored answer: the no-answer marker, and the validation results'
// errors and then warnings. Read in one pass over the text as the parser meets each member,
// without building the document: the list reads every stored answer on each change of the books.
//
// A member named twice counts as its later occurrence, as it does for a document parsed whole, and
// anything unreadable (not JSON, not an object, trailing text) yields neither marker nor messages.
class StoredAnswerReader {
public:
    using Number = Json::number_integer_t;
    using Unsigned = Json::number_unsigned_t;
    using Float = Json::number_float_t;
    using Text = Json::string_t;

    // The default value doubles as the result for unreadable text: no marker and no messages.
    struct Reading {
        bool attemptWithoutAnswer = false;
        std::vector<ZatcaValidationMessage> messages;
    };

    static Reading read(const QString& text) { return read(QByteArrayView(text.toUtf8())); }

    // The stored bytes as SQLite holds them. Bytes that are not UTF-8 are read as the text they
    // give once decoded, as every other reader of the column sees them.
    static Reading readStored(const SqlValue& stored) {
        // A value that is neither blob nor text, such as NULL, gives the empty reading.
        if (!stored.isBlob()) return stored.isText() ? read(stored.text()) : Reading{};
        const QByteArray& bytes = stored.blob();
        // Decoding puts replacement characters where the bad bytes were, and the text is then
        // encoded again. Without that detour the parser would reject the whole answer for one
        // invalid byte.
        return bytes.isValidUtf8() ? read(QByteArrayView(bytes)) : read(QString::fromUtf8(bytes));
    }

    static Reading read(QByteArrayView utf8) {
        StoredAnswerReader reader;
        // The flag true makes text after the top value an error, and the final false keeps
        // comments an error too. A failure near the end drops the messages already gathered, and
        // so does a top value that is not an object.
        if (!Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &reader, nlohmann::json::input_format_t::json,
                             true, false) ||
            !reader.topIsObject_) {
            return {};
        }
        // Errors come first whatever order the answer uses: a warning A listed before an error B
        // gives B, then A.
        Reading reading{reader.marker_, std::move(reader.errors_)};
        reading.messages.insert(reading.messages.end(), std::make_move_iterator(reader.warnings_.begin()),
                                std::make_move_iterator(reader.warnings_.end()));
        return reading;
    }

    // The events of the parser.
    bool null() { return scalar(false, nullptr); }
    // Only the boolean true can set the marker. The other scalar events pass false, so a number 1
    // or the text "true" leaves it unset.
    bool boolean(bool value) { return scalar(value, nullptr); }
    bool number_integer(Number) { return scalar(false, nullptr); }
    bool number_unsigned(Unsigned) { return scalar(false, nullptr); }
    bool number_float(Float, const Text&) { return scalar(false, nullptr); }
    // The pointer lets scalar tell a string from the other values, which pass null. A numeric code
    // is therefore not taken as a code.
    bool string(Text& value) { return scalar(false, &value); }
    bool binary(Json::binary_t&) { return scalar(false, nullptr); }
    bool start_object(std::size_t) {
        // The slot must be taken before this object's own frame is pushed, because it depends on
        // the container around the object.
        const Slot slot = nextSlot();
        clear(slot);
        // An object in a place of no interest still gets a frame, so that its end event pops its
        // own frame and not its parent's. Its keys then match nothing, however they are named.
        Frame frame = Frame::ignored;
        if (slot == Slot::root) {
            topIsObject_ = true;
            frame = Frame::top;
        } else if (slot == Slot::results) {
            frame = Frame::results;
        } else if (slot == Slot::entry) {
            frame = Frame::entry;
        }
        frames_.push_back(frame);
        return true;
    }
    bool start_array(std::size_t) {
        const Slot slot = nextSlot();
        clear(slot);
        // An array anywhere else, even at the root, is ignored; a root array leaves topIsObject_
        // false, so the whole text yields an empty reading.
        frames_.push_back(slot == Slot::errors ? Frame::errorList : slot == Slot::warnings ? Frame::warningList : Frame::ignored);
        return true;
    }
    // A name counts only at its own level: "code" matters in a list entry but not at the top or
    // inside a nested object. The slot chosen here waits in pending_ for the value event that
    // follows.
    bool key(Text& name) {
        pending_ = Slot::none;
        switch (frames_.back()) {
        case Frame::top:
            if (name == "kelvaroAttemptWithoutAnswer") pending_ = Slot::marker;
            if (name == "validationResults") pending_ = Slot::results;
            break;
        case Frame::results:
            if (name == "errorMessages") pending_ = Slot::errors;
            if (name == "warningMessages") pending_ = Slot::warnings;
            break;
        case Frame::entry:
            if (name == "code") pending_ = Slot::code;
            if (name == "message") pending_ = Slot::message;
            break;
        default:
            break;
        }
        return true;
    }
    bool end_object() {
        // An entry counts only when both its code and its message were strings; one with a code
        // alone adds nothing. The frame below the entry's own tells which list it belongs to, and
        // it exists because the entry slot is given only inside a list.
        if (frames_.back() == Frame::entry && code_ && message_) {
            const Frame list = frames_[frames_.size() - 2];
            (list == Frame::errorList ? errors_ : warnings_).push_back({std::move(*code_), std::move(*message_)});
        }
        frames_.pop_back();
        return true;
    }
    bool end_array() {
        frames_.pop_back();
        return true;
    }
    // Returning false makes sax_parse return false instead of throwing, and read then gives the
    // empty reading.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

private:
    // Where a value stands: the member or list entry it is the value of.
    enum class Slot { none, root, marker, results, errors, warnings, entry, code, message };
    // The container being read.
    enum class Frame { ignored, top, results, errorList, warningList, entry };

    Slot nextSlot() {
        // Only the top value arrives while no container is open.
        if (frames_.empty()) return Slot::root;
        const Frame frame = frames_.back();
        // List entries have no key, so their slot follows from the list itself.
        if (frame == Frame::errorList || frame == Frame::warningList) return Slot::entry;
        // One value uses up the slot. That keeps the elements of an ignored array at none, since
        // no key event comes between them to reset it.
        const Slot slot = pending_;
        pending_ = Slot::none;
        return slot;
    }

    // A member met again replaces what its earlier occurrence gave.
    void clear(Slot slot) {
        switch (slot) {
        case Slot::marker: marker_ = false; break;
        // A repeated validationResults drops both lists even when its new value is null or a
        // number, because scalar clears the slot as well.
        case Slot::results:
            errors_.clear();
            warnings_.clear();
            break;
        case Slot::errors: errors_.clear(); break;
        case Slot::warnings: warnings_.clear(); break;
        // end_object moves the texts out but leaves both optionals set. Without this reset, a
        // following entry with only a code would still pass the check for both.
        case Slot::entry:
            code_.reset();
            message_.reset();
            break;
        case Slot::code: code_.reset(); break;
        case Slot::message: message_.reset(); break;
        default: break;
        }
    }

    // Clearing comes before setting, so a value of the wrong type leaves its slot empty: a code
    // "A" followed by a second code 5 in the same entry ends with no code.
    bool scalar(bool isTrue, Text* text) {
        const Slot slot = nextSlot();
        clear(slot);
        if (slot == Slot::marker) marker_ = isTrue;
        if (slot == Slot::code && text) code_ = QString::fromStdString(*text);
        if (slot == Slot::message && text) message_ = QString::fromStdString(*text);
        return true;
    }

    // Holds one frame per open container, innermost last; each start event pushes one and each end
    // event pops one.
    std::vector<Frame> frames_;
    // The slot named by the latest key, until its value arrives.
    Slot pending_ = Slot::none;
    bool topIsObject_ = false;
    bool marker_ = false;
    std::vector<ZatcaValidationMessage> errors_;
    std::vector<ZatcaValidationMessage> warnings_;
    // The two fields of the list entry being read; they become a message when that entry ends.
    std::optional<QString> code_;
    std::optional<QString> message_;
};

// The text is lowered before the search, so the phrase looked for must itself stay in lower case.
bool mentionsHeldHash(const std::vector<ZatcaValidationMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const ZatcaValidationMessage& m) {
        return m.text().toLower().contains(QLatin1String("invoice hash previously submitted"));
    });
}

}  // namespace

// Both guard and tips may be null. Without a guard no permission is checked and no audit entry is
// written; without a tip store the numbering rests on the counter rows alone.
ZatcaInvoiceRepository::ZatcaInvoiceRepository(AppDatabase& db, const AccessGuard* guard, ZatcaChainTipStore* tips, Clock clock)
    : db_(db), guard_(guard), tips_(tips), clock_(std::move(clock)) {}

void ZatcaInvoiceRepository::requireIssuing() const {
    if (guard_) guard_->require(OperatorPermissions::canPostVouchers, GuardedAction::issueEInvoices);
}

std::vector<Voucher> ZatcaInvoiceRepository::invoiceableVouchers() const {
    // A candidate is left out when a posted reversal names it by id or by number, and when it has
    // a standing (not rejected) invoice. Each exclusion is one uncorrelated set built once per
    // call; the posted reversals are gathered in one pass over the vouchers for both sets.
    //
    // Nearly every voucher of a company is posted, so its rows are read in one pass in stored
    // order ("+" keeps SQLite off the status index, whose row-by-row lookups cost more than
    // reading the table through) and sorted here on two integers, which is far cheaper than
    // SQLite sorting whole rows.
    static const QString sql = [] {
        // Lists the columns in declaration order, because each row is read by position below. The
        // lambda runs once, on the first call, and the text is reused after that.
        QStringList columns;
        for (const QString& name : VouchersTable::declaration().columnNames()) columns << QStringLiteral("v.") + name;
        // The IS NOT NULL filters inside the NOT IN sets are needed: against a set holding one
        // NULL, NOT IN is never true, so a single reversal without an id would empty the whole
        // result. The empty-string tests treat a blank reversal number as no number.
        return QStringLiteral(
                   "WITH reversals AS MATERIALIZED (SELECT reversal_of_voucher_id AS reversed_id, "
                   "reversal_of_voucher_number AS reversed_number FROM vouchers WHERE +status = ? "
                   "AND (reversal_of_voucher_id IS NOT NULL OR (reversal_of_voucher_number IS NOT NULL AND reversal_of_voucher_number <> ''))) "
                   "SELECT ") +
               columns.join(QStringLiteral(", ")) +
               QStringLiteral(
                   " FROM vouchers v WHERE +v.status = ? AND v.voucher_type IN (?, ?) "
                   "AND v.reversal_of_voucher_id IS NULL AND (v.reversal_of_voucher_number IS NULL OR v.reversal_of_voucher_number = '') "
                   "AND v.id NOT IN (SELECT z.voucher_id FROM zatca_invoices z WHERE z.clearance_status <> ?) "
                   "AND v.id NOT IN (SELECT reversed_id FROM reversals WHERE reversed_id IS NOT NULL) "
                   "AND v.voucher_number NOT IN (SELECT reversed_number FROM reversals "
                   "WHERE reversed_number IS NOT NULL AND reversed_number <> '')");
    }();
    // Found by name, so a column added before it does not shift the sort key.
    static const std::size_t dateColumn =
        static_cast<std::size_t>(VouchersTable::declaration().columnNames().indexOf(QStringLiteral("voucher_date")));

    const QString posted = enumName(VoucherStatus::posted);
    std::vector<Voucher> found;
    // Newest voucher date first, ties newest voucher first: (stored seconds, id, place in `found`).
    struct Key {
        std::int64_t seconds;
        std::int64_t id;
        std::size_t at;
    };
    std::vector<Key> order;
    DateTimeReuse dates;
    // The parameters follow the question marks in text order: the reversals' status, the
    // candidate's status, the two voucher types, and last the clearance status that does not block
    // a new invoice.
    db_.customSelectEach(sql, {posted, posted, enumName(VoucherType::sales), enumName(VoucherType::creditNote), rejected},
                         [&](const ResultRow& result) {
                             Voucher row{};
                             std::size_t position = 0;
                             KELVARO_VOUCHERS_COLUMNS(KELVARO_READ_AT_POSITION)
                             order.push_back({ColumnTraits<std::int64_t>::read(result.at(dateColumn)), row.id, found.size()});
                             // The key above took found.size() before this push, which is the
                             // index this row now gets.
                             found.push_back(std::move(row));
                         });
    // With (seconds, id) pairs of (100, 4), (200, 2) and (100, 7) the order becomes (200, 2),
    // (100, 7), (100, 4).
    std::sort(order.begin(), order.end(),
              [](const Key& a, const Key& b) { return a.seconds != b.seconds ? a.seconds > b.seconds : a.id > b.id; });
    std::vector<Voucher> vouchers;
    vouchers.reserve(found.size());
    // Only the small keys were sorted; each voucher is moved once, straight to its final place.
    for (const Key& key : order) vouchers.push_back(std::move(found[key.at]));
    return vouchers;
}

std::int64_t ZatcaInvoiceRepository::generateAndPersistInvoice(const ZatcaInvoiceInput& input,
                                                               ZatcaSigningCredentials& credentials) {
    // Checked here as well as in the overload below, so that a refused user is stopped before the
    // credentials are asked for a signer.
    requireIssuing();
    return generateAndPersistInvoice(input, credentials.signer());
}

std::int64_t ZatcaInvoiceRepository::generateAndPersistInvoice(const ZatcaInvoiceInput& input,
                                                               const std::optional<ZatcaSigner>& signer) {
    requireIssuing();
    // Each signing environment has its own chain, and invoices without a signer are numbered apart
    // from them.
    const QString chain = ZatcaChain::of(signer ? std::optional(signer->environment()) : std::nullopt);
    // Being read outside the transaction, the tip may have fallen behind the counter by the time
    // the two are compared; the counter then wins.
    const std::optional<ZatcaChainTip> tip = tips_ ? tips_->read(chain) : std::nullopt;

    struct Generated {
        std::int64_t id;
        ZatcaChainTip tip;
    };
    const Generated generated = db_.transaction([&]() -> Generated {
        // Checked in the same transaction as the insert. A rejected invoice does not count, so its
        // voucher can get a new invoice with a new number.
        if (db_.zatcaInvoices().selectOne(QStringLiteral("WHERE voucher_id = ? AND clearance_status <> ? LIMIT 1"),
                                          {input.voucherId, rejected})) {
            throw RefusedState(QStringLiteral("Voucher %1 already has an e-invoice that stands.").arg(input.voucherId),
                               RefusalReason::eInvoiceAlreadyMade);
        }
        const auto& counters = db_.zatcaInvoiceCounter();
        // Two rows are enough to detect a duplicate. With more than one there is no telling which
        // holds the chain's last number, so generation stops.
        const auto rows = counters.select(QStringLiteral("WHERE environment = ? LIMIT 2"), {chain});
        if (rows.size() > 1) throw std::logic_error("Two counter rows name the chain " + chain.toStdString());
        std::optional<ZatcaInvoiceCounterData> counter = rows.empty() ? std::nullopt : std::optional(rows.front());
        if (!counter) {
            // Without a counter of its own, the chain may continue one whose environment is
            // missing, empty or 'unrecorded'; the lowest id is tried.
            auto legacy = counters.selectOne(
                QStringLiteral("WHERE environment IS NULL OR environment = '' OR environment = 'unrecorded' ORDER BY id LIMIT 1"));
            if (legacy) {
                const bool emptyEnvironment = !hasText(legacy->environment);
                // A signature on any invoice marked 'unrecorded' is taken as the sign that the old
                // counter has served signed invoices.
                const bool signedLegacy = !db_.customSelect(
                    QStringLiteral("SELECT 1 FROM zatca_invoices WHERE environment = 'unrecorded' "
                                   "AND digital_signature_base64 IS NOT NULL AND digital_signature_base64 <> '' LIMIT 1")).empty();
                // A signed chain takes over any legacy counter; the unsigned chain only one that
                // never served signed invoices.
                if (signer || (emptyEnvironment && !signedLegacy)) {
                    // Adoption only renames the row. Its last number and hash stay, so a legacy
                    // counter at 41 makes the next invoice 42 and not 1, and the link to the
                    // earlier invoices is kept.
                    ZatcaInvoiceCounterCompanion adopt;
                    adopt.environment = std::optional(chain);
                    counters.update(adopt, QStringLiteral("WHERE id = ?"), {legacy->id});
                    // The copy in memory follows the row just updated, and becomes the counter
                    // used from here on.
                    legacy->environment = chain;
                    counter = std::move(legacy);
                }
            }
        }

        // A chain with neither counter nor tip starts from 0, so its first invoice gets number 1
        // and links to the genesis hash.
        const std::int64_t lastIcv = counter ? counter->lastIcv : 0;
        QString previousHash = counter && hasText(counter->lastInvoiceHash) ? *counter->lastInvoiceHash : ZatcaHashChain::genesisHash();
        std::int64_t base = lastIcv;
        // The tip outlives the file: after an older copy was restored it is ahead and wins.
        if (tip && tip->icv > lastIcv) {
            // Number and hash must be taken together. With the counter at 10 and the tip at 14 the
            // new invoice is 15 and links to the hash of 14, while lastIcv stays 10 for the update
            // further down.
            base = tip->icv;
            previousHash = tip->hash;
        }
        const std::int64_t icv = base + 1;
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDateTime now = clock_().toUTC();
        // The document is built from the number and the previous hash, so it can't be prepared
        // before the counter is read. If assembling throws, the transaction is undone and the
        // number is not used up.
        const ZatcaAssembledDocument document = ZatcaDocumentAssembler::assemble(icv, input, previousHash, signer, now, uuid);

        ZatcaInvoicesCompanion row = ZatcaInvoicesCompanion::insert(input.voucherId, icv, document.invoiceUuid, previousHash,
                                                                    document.invoiceHash, document.ublXml,
                                                                    ZatcaClearanceStatus::notSubmitted);
        row.environment = chain;
        row.qrCodeBase64 = std::optional(document.qrCodeBase64);
        row.digitalSignatureBase64 = document.digitalSignatureBase64;
        // submitToZatca later compares this public key with the one in use, to tell whether the
        // invoice was signed under the same onboarding. An unsigned row gets neither value.
        if (signer) {
            const ZatcaCertificateInfo& certificate = signer->certificate();
            row.publicKeyBase64 = std::optional(QString::fromLatin1(certificate.publicKey.toBase64()));
            row.publicKeySignatureBase64 = std::optional(QString::fromLatin1(certificate.publicKeySignature.toBase64()));
        }
        const std::int64_t id = db_.zatcaInvoices().insert(row);

        // A new chain's row is inserted already holding the number just used, so there is nothing
        // to advance.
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
        // The row is read back so that the audit shows what was stored. As this runs inside the
        // transaction, a failing audit undoes the invoice as well.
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

// Does nothing without a guard. The snapshot carries the identifiers, the hash and the status, but
// not the XML or the signature.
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
    // Comes before the credentials are asked for the production CSID, so a refused user gets the
    // permission error and not the onboarding one.
    requireIssuing();
    const std::optional<ZatcaCsid> csid = credentials.productionCsid();
    if (!csid) throw RefusedState(QStringLiteral("The company is not onboarded with ZATCA."), RefusalReason::eInvoiceNeedsOnboarding);
    return submitToZatca(invoiceId, client, *csid);
}

ZatcaSubmissionResult ZatcaInvoiceRepository::submitToZatca(std::int64_t invoiceId, ZatcaApiClient& client, const ZatcaCsid& csid) {
    requireIssuing();
    const ZatcaInvoice row = db_.zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {invoiceId});
    // The refusals from here to the key comparison all come before anything is sent, and they
    // leave the row as it was.
    if (!hasText(row.digitalSignatureBase64)) {
        throw RefusedState(QStringLiteral("This invoice was generated before the company was onboarded with ZATCA. It carries "
                                          "no signature, so ZATCA would refuse it."),
                           RefusalReason::eInvoiceUnsigned);
    }
    // This refuses rejected invoices too. A rejected one is not sent again; its voucher gets a new
    // invoice through generateAndPersistInvoice instead.
    if (row.clearanceStatus != ZatcaClearanceStatus::notSubmitted) {
        throw RefusedState(QStringLiteral("This invoice has already been submitted to ZATCA."),
                           RefusalReason::eInvoiceAlreadySubmitted);
    }
    // Encoded the same way as the key stored at generation, so the two can be compared as text.
    const QString publicKey = QString::fromLatin1(ZatcaCertificateInfo::fromBase64(csid.certificateBase64()).publicKey.toBase64());
    const QString otherOnboarding = QStringLiteral("This invoice was signed under a different ZATCA onboarding from the one now in use.");
    // An 'unrecorded' row doesn't say which environment signed it, so for such a row the key
    // comparison alone decides.
    if (row.environment != QLatin1String("unrecorded") && row.environment != enumName(client.environment())) {
        throw RefusedState(otherOnboarding, RefusalReason::eInvoiceOtherOnboarding);
    }
    // A row without a stored key compares as empty text and is refused, since it can't equal the
    // certificate's key.
    if (row.publicKeyBase64.value_or(QString()) != publicKey) throw RefusedState(otherOnboarding, RefusalReason::eInvoiceOtherOnboarding);

    // Decided from the stored XML, the same text that is sent. A document without exactly one type
    // code throws here, before any request.
    const bool simplified = isSimplifiedDocument(row.ublXml);
    ZatcaSubmissionResult result;
    // No transaction is opened around the request, so a slow answer does not hold one open. The
    // status may therefore change meanwhile, which is why the update below tests it again.
    try {
        result = simplified ? client.reportSimplified(row.invoiceHash, csid, row.ublXml, row.invoiceUuid)
                            : client.clearStandard(row.invoiceHash, csid, row.ublXml, row.invoiceUuid);
    } catch (const ZatcaApiException& error) {
        // After these two failures the row stays notSubmitted and can be sent again, with a note
        // of the attempt. Other failures reach the caller without leaving a trace in the row.
        if (error.failure() == ZatcaApiFailure::serverError || error.failure() == ZatcaApiFailure::unreachable) {
            storeAttemptWithoutAnswer(invoiceId, error.failure());
        }
        throw;
    }

    // An invoice held already counts like an accepted one. Marking it rejected would let
    // generateAndPersistInvoice make a second invoice for the same voucher.
    const bool ok = result.accepted() || result.heldAlready();
    const ZatcaClearanceStatus status =
        !ok ? ZatcaClearanceStatus::rejected : simplified ? ZatcaClearanceStatus::reported : ZatcaClearanceStatus::cleared;
    std::optional<QString> keptXml;
    std::optional<QString> keptQr;
    if (status == ZatcaClearanceStatus::cleared && result.clearedInvoice) {
        // The authority's stamped copy replaces ours only when it is the same invoice.
        try {
            // If the hash differs, our own XML and QR code stay, yet the status is still cleared
            // and the answer is still stored.
            if (ZatcaHashChain::hashInvoiceXml(*result.clearedInvoice) == row.invoiceHash) {
                keptXml = result.clearedInvoice;
                keptQr = qrOf(*keptXml);
            }
        } catch (const ZatcaXmlError&) {
            // qrOf can throw after keptXml was set. Resetting both keeps the stored XML and QR
            // code from coming from two different copies.
            keptXml.reset();
            keptQr.reset();
        }
    }

    db_.transaction([&] {
        ZatcaInvoicesCompanion update;
        update.clearanceStatus = status;
        if (keptXml) update.ublXml = *keptXml;
        // A copy without a readable QR code replaces the XML but leaves the stored QR code in
        // place.
        if (keptQr) update.qrCodeBase64 = keptQr;
        // Takes the place of a marker from an earlier attempt without answer, which is kept in the
        // same column.
        update.zatcaSubmissionResponseJson = std::optional(result.responseBody);
        // Set for reported as well as cleared invoices; a rejection leaves it alone.
        if (ok) update.clearedAt = std::optional(clock_());
        // Only while unsubmitted: an outcome recorded meanwhile by another submission stands.
        const int changed = db_.zatcaInvoices().update(update, QStringLiteral("WHERE id = ? AND clearance_status = ?"),
                                                       {invoiceId, notSubmitted});
        // When another submission was first, nothing is audited here, but the caller still gets
        // the answer it received.
        if (changed == 1) {
            audit(QStringLiteral("einvoice_submit"), db_.zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {invoiceId}));
        }
    });
    return result;
}

void ZatcaInvoiceRepository::storeAttemptWithoutAnswer(std::int64_t invoiceId, ZatcaApiFailure failure) const {
    Json marker;
    // The name must match the one StoredAnswerReader::key looks for, and the value must be the
    // boolean true, or the attempt would not show in the list.
    marker["kelvaroAttemptWithoutAnswer"] = true;
    marker["at"] = clock_().toUTC().toString(Qt::ISODateWithMs).toStdString();
    marker["failure"] = enumName(failure).toStdString();
    ZatcaInvoicesCompanion update;
    update.zatcaSubmissionResponseJson = std::optional(QString::fromStdString(marker.dump()));
    // The status condition keeps the marker from overwriting a real answer that another submission
    // stored in the meantime.
    db_.zatcaInvoices().update(update, QStringLiteral("WHERE id = ? AND clearance_status = ?"), {invoiceId, notSubmitted});
}

std::vector<ZatcaInvoiceListItem> ZatcaInvoiceRepository::invoiceList() const {
    std::vector<ZatcaInvoiceListItem> items;
    // The lambda reads the columns by position, 0 to 8, so a change to the select list needs the
    // same change there. The cast to BLOB hands over the raw bytes, which spares valid UTF-8 a
    // decoding to QString before it is parsed.
    db_.customSelectEach(
        QStringLiteral("SELECT z.id, v.voucher_number, z.icv, z.qr_code_base64, z.invoice_hash, z.clearance_status, "
                       "z.environment, z.digital_signature_base64 IS NOT NULL AND z.digital_signature_base64 <> '', "
                       "CAST(z.zatca_submission_response_json AS BLOB) FROM zatca_invoices z JOIN vouchers v ON v.id = z.voucher_id "
                       "ORDER BY z.generated_at DESC, z.id DESC"),
        {}, [&items](const ResultRow& r) {
            ZatcaInvoiceListItem item;
            item.id = r.at(0).integer();
            item.voucherNumber = r.at(1).text();
            item.icv = r.at(2).integer();
            if (!r.at(3).isNull()) item.qrCodeBase64 = r.at(3).text();
            item.invoiceHash = r.at(4).text();
            // A status name the enum does not know shows as notSubmitted instead of failing the
            // whole list.
            item.status = enumFromName<ZatcaClearanceStatus>(r.at(5).text()).value_or(ZatcaClearanceStatus::notSubmitted);
            item.chain = r.at(6).text();
            // For a NULL signature the expression is 0 AND NULL, which SQLite evaluates to 0, so
            // this column is not null even then.
            item.isSigned = r.at(7).integer() != 0;
            // The stored answer is read once for both readings.
            if (!r.at(8).isNull()) {
                StoredAnswerReader::Reading answer = StoredAnswerReader::readStored(r.at(8));
                item.attemptWithoutAnswer = answer.attemptWithoutAnswer;
                item.messages = std::move(answer.messages);
            }
            // Must come after the messages are filled in. A rejected invoice is left out even when
            // its messages contain the phrase.
            item.previouslySubmitted = item.status != ZatcaClearanceStatus::rejected && mentionsHeldHash(item.messages);
            items.push_back(std::move(item));
        });
    return items;
}

TableWatch* ZatcaInvoiceRepository::watchInvoices(QObject* context,
                                                  std::function<void(std::vector<ZatcaInvoiceListItem>)> onResult,
                                                  std::function<void(std::exception_ptr)> onError) const {
    // The list shows the voucher number, so changes to vouchers must refresh it too. The query
    // captures this, so the repository has to live as long as the watch can run it.
    return watchQuery<std::vector<ZatcaInvoiceListItem>>(db_, {QStringLiteral("zatca_invoices"), QStringLiteral("vouchers")},
                                                         context, [this] { return invoiceList(); }, std::move(onResult),
                                                         std::move(onError));
}

// An absent answer gives no messages, just as an unreadable one does, so the result doesn't tell
// the two apart.
std::vector<ZatcaValidationMessage> ZatcaInvoiceRepository::messagesFromResponse(const std::optional<QString>& text) {
    return text ? StoredAnswerReader::read(*text).messages : std::vector<ZatcaValidationMessage>{};
}

bool ZatcaInvoiceRepository::hadAttemptWithoutAnswer(const std::optional<QString>& text) {
    return text && StoredAnswerReader::read(*text).attemptWithoutAnswer;
}

bool ZatcaInvoiceRepository::isSimplifiedDocument(const QString& xml) {
    // The collected nodes point into this document and are valid only while it lives.
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    std::vector<const xmlNode*> codes;
    collect(xmlDocGetRootElement(doc.get()), ubl_names::basicNamespace, "InvoiceTypeCode", codes);
    if (codes.size() != 1) {
        throw ZatcaXmlError(QStringLiteral("The document has %1 invoice type codes instead of one").arg(codes.size()));
    }
    xmlChar* name = xmlGetProp(codes.front(), reinterpret_cast<const xmlChar*>("name"));
    const QString value = name ? QString::fromUtf8(reinterpret_cast<const char*>(name)) : QString();
    xmlFree(name);
    // Only the first two characters of the name attribute decide: "0200000" is simplified and
    // "0100000" is not. A missing attribute reads as empty text and so counts as standard.
    return value.startsWith(QLatin1String("02"));
}

std::optional<QString> ZatcaInvoiceRepository::qrOf(const QString& xml) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    std::vector<const xmlNode*> references;
    collect(xmlDocGetRootElement(doc.get()), ubl_names::aggregateNamespace, "AdditionalDocumentReference", references);
    for (const xmlNode* reference : references) {
        // Looks only at the first ID that is a direct child, so an ID nested deeper in the
        // reference can't be taken for the reference's own.
        const xmlNode* id = reference->children;
        while (id && !isElement(id, ubl_names::basicNamespace, "ID")) id = id->next;
        if (!id || trimmedContent(id) != QLatin1String("QR")) continue;
        std::vector<const xmlNode*> objects;
        collect(reference->children, ubl_names::basicNamespace, "EmbeddedDocumentBinaryObject", objects);
        // The first reference marked QR decides. If it has no embedded object, or an empty one,
        // the result is none even when a later reference holds a code.
        if (objects.empty()) return std::nullopt;
        const QString text = trimmedContent(objects.front());
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    return std::nullopt;
}
