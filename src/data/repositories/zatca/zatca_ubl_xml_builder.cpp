/*
 * Turns an invoice input into UBL XML text in up to three steps that share no state. `build`
 * checks the input, filters its texts and writes the unsigned document; `withSignature` and
 * `withQrCode` each parse a finished document, graft one subtree into it and write it out again.
 * All checks run before writing starts, so a refused input leaves no partial document. The
 * grafting steps lean on what `build` wrote: the prefixes its root declares and the references the
 * QR code is placed after. Amounts stay whole minor units until they are written.
 */
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"

#include "data/refusal/refused_argument.h"
#include "data/repositories/zatca/zatca_ubl_names.h"
#include "data/repositories/zatca/zatca_xml.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

const QByteArray& invoiceNamespace = ubl_names::invoiceNamespace;
const QByteArray& cacNamespace = ubl_names::aggregateNamespace;
const QByteArray& cbcNamespace = ubl_names::basicNamespace;
const QByteArray& extNamespace = ubl_names::extensionsNamespace;
const QByteArray& sigNamespace = ubl_names::signatureNamespace;
const QByteArray& sacNamespace = ubl_names::signatureAggregateNamespace;
const QByteArray& sbcNamespace = ubl_names::signatureBasicNamespace;
const QString xadesMethod = QString::fromLatin1(ubl_names::xadesMethod);

// Absent, empty and whitespace-only all count as blank, so a field holding just spaces fails the
// checks below like a missing one.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The line number goes into the details as well as the message, so a caller can find the line
// without parsing text. It counts from 1, like the IDs `build` gives the lines. Since this does
// not return, code after a check can rely on the condition it tested.
[[noreturn]] void refuse(RefusalReason reason, const QString& argument, const QString& message,
                         std::optional<int> line = std::nullopt) {
    QStringList details;
    if (line) details << QString::number(*line);
    throw RefusedArgument(message, reason, details, argument);
}

// The reason text a line's group is keyed by and the document writes.
std::optional<QString> reasonTextOf(const ZatcaInvoiceLineInput& line) {
    if (!line.exemptionReason) return std::nullopt;
    // Out of scope is the one reason whose wording comes from the input. Text given along with
    // another reason is ignored, because that wording follows from the reason itself.
    if (*line.exemptionReason == ZatcaExemptionReason::outOfScope) return line.exemptionReasonText;
    return zatcaReasonText(*line.exemptionReason);
}

// Tests each line's category, rate, VAT and reason against one another and stops at the first
// conflict. A standard line at 15% with no reason passes; the same line at 0%, or with a reason,
// is refused.
void checkVatCategories(const ZatcaInvoiceInput& input) {
    int n = 0;
    for (const auto& line : input.lines) {
        ++n;
        const QString number = QString::number(n);
        if (line.category == ZatcaVatCategory::standard) {
            if (line.vatRatePercent == 0)
                refuse(RefusalReason::eInvoiceLineZeroNeedsReason, QStringLiteral("vatRatePercent"),
                       QStringLiteral("line %1 is at 0% with no reason for it").arg(number), n);
            if (line.exemptionReason)
                refuse(RefusalReason::eInvoiceLineTakesNoReason, QStringLiteral("exemptionReason"),
                       QStringLiteral("line %1 is standard rated and takes no reason").arg(number), n);
            // The checks below are for the other categories, which need just what a standard line
            // must not have: a reason and a rate of zero.
            continue;
        }
        const QString category = enumName(line.category);
        // Presence is tested first because the comparison reads the value, and so does the later
        // `*line.exemptionReason`.
        if (!line.exemptionReason || zatcaReasonCategory(*line.exemptionReason) != line.category)
            refuse(RefusalReason::eInvoiceLineNeedsReason, QStringLiteral("exemptionReason"),
                   QStringLiteral("line %1 is %2 and needs a reason of that kind").arg(number, category), n);
        // Rate and amount are tested separately, so a line at 0% with a single minor unit of VAT
        // is refused as well.
        if (line.vatRatePercent != 0 || line.vatMinor != 0)
            refuse(RefusalReason::eInvoiceLineCarriesVat, QStringLiteral("vatRatePercent"),
                   QStringLiteral("line %1 is %2 and carries no VAT").arg(number, category), n);
        if (blank(reasonTextOf(line)))
            refuse(RefusalReason::eInvoiceLineNeedsReasonText, QStringLiteral("exemptionReasonText"),
                   QStringLiteral("line %1 needs the reason it is out of scope").arg(number), n);
        const auto reason = *line.exemptionReason;
        // These two reasons depend on who the buyer is, so one such line makes the national ID
        // compulsory for the whole invoice.
        if ((reason == ZatcaExemptionReason::privateEducationToCitizen
             || reason == ZatcaExemptionReason::privateHealthcareToCitizen)
            && blank(input.buyerNationalId))
            refuse(RefusalReason::eInvoiceLineNeedsBuyerId, QStringLiteral("buyerNationalId"),
                   QStringLiteral("line %1 is %2, which needs the buyer's national ID").arg(number, zatcaReasonCode(reason)),
                   n);
    }
}

// Works on the input as given, before any text is filtered. The order decides which problem is
// reported when there are several: number, descriptions, note fields, then VAT.
void checkInput(const ZatcaInvoiceInput& input) {
    if (input.invoiceNumber.trimmed().isEmpty())
        refuse(RefusalReason::eInvoiceNeedsNumber, QStringLiteral("invoiceNumber"), QStringLiteral("the invoice has no number"));
    int n = 0;
    for (const auto& line : input.lines) {
        ++n;
        if (line.description.trimmed().isEmpty())
            refuse(RefusalReason::eInvoiceLineNeedsDescription, QStringLiteral("description"),
                   QStringLiteral("line %1 has no description").arg(n), n);
    }
    // Every type other than a plain invoice needs both texts. `build` dereferences the two
    // optionals without a test of its own, relying on these checks.
    if (input.documentType != ZatcaDocumentType::invoice) {
        const QString type = enumName(input.documentType);
        if (blank(input.billingReferenceId))
            refuse(RefusalReason::eInvoiceNoteNeedsInvoice, QStringLiteral("billingReferenceId"),
                   QStringLiteral("a %1 must name the invoice it adjusts").arg(type));
        if (blank(input.adjustmentReason))
            refuse(RefusalReason::eInvoiceNoteNeedsReason, QStringLiteral("adjustmentReason"),
                   QStringLiteral("a %1 must give the reason for the adjustment").arg(type));
    }
    checkVatCategories(input);
}

// Absent stays absent instead of becoming an empty text, because `build` leaves out the elements
// of absent buyer fields.
std::optional<QString> safe(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return zatcaXmlSafeText(*text);
}

std::optional<ZatcaPartyAddress> safe(const std::optional<ZatcaPartyAddress>& address) {
    if (!address) return std::nullopt;
    ZatcaPartyAddress out = *address;
    // Edits the copy in place through pointers to its fields. A text field added to the address
    // must join this list, or it reaches the document unfiltered.
    for (QString* field : {&out.street, &out.buildingNumber, &out.citySubdivision, &out.city, &out.postalZone,
                           &out.countryCode})
        *field = zatcaXmlSafeText(*field);
    return out;
}

// Every text of the input without the control characters XML cannot carry.
ZatcaInvoiceInput xmlSafe(const ZatcaInvoiceInput& input) {
    // Starting from a full copy carries dates, amounts and codes over unchanged. Each text is then
    // replaced by name, so a new text field needs its own line here.
    ZatcaInvoiceInput out = input;
    out.invoiceNumber = zatcaXmlSafeText(input.invoiceNumber);
    out.billingReferenceId = safe(input.billingReferenceId);
    out.adjustmentReason = safe(input.adjustmentReason);
    out.sellerName = zatcaXmlSafeText(input.sellerName);
    out.sellerVatNumber = zatcaXmlSafeText(input.sellerVatNumber);
    out.buyerName = safe(input.buyerName);
    out.buyerVatNumber = safe(input.buyerVatNumber);
    out.buyerNationalId = safe(input.buyerNationalId);
    out.sellerCrn = safe(input.sellerCrn);
    out.sellerAddress = safe(input.sellerAddress);
    out.buyerAddress = safe(input.buyerAddress);
    for (auto& line : out.lines) {
        line.description = zatcaXmlSafeText(line.description);
        line.exemptionReasonText = safe(line.exemptionReasonText);
    }
    return out;
}

// The attribute must come between start and text, while the opening tag can still take it. Minor
// units of 11500 come out as 115.00 with currencyID SAR.
void amount(ZatcaXmlWriter& w, const QByteArray& name, const BigInt& minor) {
    w.start(name);
    w.attribute("currencyID", QByteArray("SAR"));
    w.text(zatcaDecimal(minor));
    w.end();
}

void taxScheme(ZatcaXmlWriter& w) {
    w.start("cac:TaxScheme");
    w.textElement("cbc:ID", QStringLiteral("VAT"));
    w.end();
}

void postalAddress(ZatcaXmlWriter& w, const std::optional<ZatcaPartyAddress>& address) {
    // Without an address the whole element is left out, not written empty.
    if (!address) return;
    w.start("cac:PostalAddress");
    w.textElement("cbc:StreetName", address->street);
    w.textElement("cbc:BuildingNumber", address->buildingNumber);
    w.textElement("cbc:CitySubdivisionName", address->citySubdivision);
    w.textElement("cbc:CityName", address->city);
    w.textElement("cbc:PostalZone", address->postalZone);
    w.start("cac:Country");
    w.textElement("cbc:IdentificationCode", address->countryCode);
    w.end();
    w.end();
}

void partyTaxScheme(ZatcaXmlWriter& w, const QString& vatNumber) {
    w.start("cac:PartyTaxScheme");
    w.textElement("cbc:CompanyID", vatNumber);
    taxScheme(w);
    w.end();
}

void partyIdentification(ZatcaXmlWriter& w, const QByteArray& scheme, const QString& id) {
    w.start("cac:PartyIdentification");
    w.start("cbc:ID");
    w.attribute("schemeID", scheme);
    w.text(id);
    w.end();
    w.end();
}

void registrationName(ZatcaXmlWriter& w, const QString& name) {
    w.start("cac:PartyLegalEntity");
    w.textElement("cbc:RegistrationName", name);
    w.end();
}

// `withQrCode` builds this same shape out of tree nodes, so a change to the structure or the MIME
// type has to be made in both places.
void attachment(ZatcaXmlWriter& w, const QString& id, const QString& content) {
    w.start("cac:AdditionalDocumentReference");
    w.textElement("cbc:ID", id);
    w.start("cac:Attachment");
    w.start("cbc:EmbeddedDocumentBinaryObject");
    w.attribute("mimeCode", QByteArray("text/plain"));
    w.text(content);
    w.end();
    w.end();
    w.end();
}

// One VAT subtotal in the making: the first four fields are the key, the last two are running sums
// in minor units.
struct VatGroup {
    ZatcaVatCategory category;
    double rate;
    std::optional<ZatcaExemptionReason> reason;
    std::optional<QString> reasonText;
    BigInt taxable;
    BigInt tax;
};

// Sums the lines into subtotals, kept in the order their keys first appear. Lines of 10000 and
// 5000 at 15% with VAT of 1500 and 750, then an exempt line of 2000, give two groups: 15000 with
// 2250, and 2000 with 0.
std::vector<VatGroup> vatBreakdown(const QList<ZatcaInvoiceLineInput>& lines) {
    std::vector<VatGroup> groups;
    for (const auto& line : lines) {
        const auto text = reasonTextOf(line);
        // The reason text belongs to the key because a subtotal has room for one text: two
        // out-of-scope lines with different texts become two subtotals. Rates are compared as
        // exact doubles.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const VatGroup& g) {
            return g.category == line.category && g.rate == line.vatRatePercent && g.reason == line.exemptionReason
                && g.reasonText == text;
        });
        if (it == groups.end()) {
            groups.push_back({line.category, line.vatRatePercent, line.exemptionReason, text, 0, 0});
            // Adding a group may move the vector's storage, so the iterator is taken again before
            // it is used.
            it = std::prev(groups.end());
        }
        it->taxable += line.lineTotalMinor;
        it->tax += line.vatMinor;
    }
    return groups;
}

// Uses the same writer class as `build`, so a document that has been parsed and extended is
// written by the same rules. The tree stays the caller's.
QString serialize(xmlDoc* doc) {
    ZatcaXmlWriter w;
    w.declaration();
    w.node(xmlDocGetRootElement(doc));
    return w.toString();
}

// libxml2 hangs the declaration on `node`, which then owns it. The returned pointer is for that
// node and its descendants and must not be freed separately.
xmlNs* declare(xmlNode* node, const QByteArray& prefix, const QByteArray& uri) {
    return xmlNewNs(node, reinterpret_cast<const xmlChar*>(uri.constData()),
                    reinterpret_cast<const xmlChar*>(prefix.constData()));
}

xmlNode* child(xmlNode* parent, xmlNs* ns, const char* name, const QString* text = nullptr) {
    const QByteArray utf8 = text ? text->toUtf8() : QByteArray();
    // The content argument stays null because `xmlNewChild` would interpret entity references in
    // it. The text is added raw afterwards, with its length in UTF-8 bytes, so an ampersand
    // remains plain text. A null `ns` makes the node inherit its parent's namespace.
    xmlNode* node = xmlNewChild(parent, ns, reinterpret_cast<const xmlChar*>(name), nullptr);
    if (text) xmlNodeAddContentLen(node, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
    return node;
}

// The namespace the document's root declares for `prefix`.
xmlNs* rootNamespace(xmlDoc* doc, const char* prefix) {
    xmlNode* root = xmlDocGetRootElement(doc);
    // The lookup goes by prefix, whatever URI it is bound to. Grafted elements then point at the
    // root's own declaration and need not declare the prefix again.
    xmlNs* ns = xmlSearchNs(doc, root, reinterpret_cast<const xmlChar*>(prefix));
    if (!ns) throw ZatcaXmlError(QStringLiteral("The invoice does not declare the %1 prefix").arg(QLatin1String(prefix)));
    return ns;
}

}  // namespace

QString zatcaDecimal(const BigInt& minorUnits) {
    // The digits are taken from the magnitude and the sign from the original value, so amounts
    // under one unit keep their minus: -5 gives "-0.05" although its whole part is 0. Likewise
    // 1205 splits into 12 and 5, and the padding zero makes it "12.05".
    const BigInt magnitude = abs(minorUnits);
    const BigInt whole = magnitude / 100;
    const int cents = static_cast<int>(magnitude % 100);
    QString text = bigIntToString(whole) + u'.' + (cents < 10 ? QStringLiteral("0") : QString()) + QString::number(cents);
    return minorUnits < 0 ? u'-' + text : text;
}

QString ZatcaUblXmlBuilder::numberText(double value) {
    // Catches negative zero too, which would otherwise be written with a minus sign.
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Whole values below 1e21 have at most 21 digits, so they fit the buffer with their sign; 15.0
    // becomes "15".
    if (std::isfinite(value) && value == std::round(value) && magnitude < 1e21) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    // Fractions of ordinary size take the shortest digits that read back as the same double, so
    // 2.5 stays "2.5". Values that are not finite also leave here, before the exponent code, which
    // needs an "e" to split at.
    if (!std::isfinite(value) || (magnitude >= 1e-6 && magnitude < 1e21)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    // Exponent form as "1e-7" or "1.5e+21": no leading zeros in the exponent, a sign always.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // `to_chars` writes at least two exponent digits, so 1e-7 arrives as "1e-07". It is split into
    // "1", "-" and "07", the loop trims that to "7", and the parts are joined again.
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf(u'e');
    QString mantissa = text.left(e);
    const QChar sign = text.at(e + 1);
    QString exponent = text.mid(e + 2);
    while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    return mantissa + u'e' + sign + exponent;
}

QString ZatcaUblXmlBuilder::build(std::int64_t icv, const ZatcaInvoiceInput& rawInput, const QString& invoiceUuid,
                                  const QString& previousInvoiceHash) {
    // Checking comes first because the code below dereferences the note fields and assumes
    // consistent VAT lines.
    checkInput(rawInput);
    const ZatcaInvoiceInput input = xmlSafe(rawInput);
    const bool note = input.documentType != ZatcaDocumentType::invoice;

    // From here on the order of the calls is the order of the elements, which the UBL schema
    // fixes. Move a block only if the schema allows it, and keep every `start` paired with its
    // `end`.
    ZatcaXmlWriter w;
    w.declaration();
    w.start("Invoice");
    w.attribute("xmlns", invoiceNamespace);
    w.attribute("xmlns:cac", cacNamespace);
    w.attribute("xmlns:cbc", cbcNamespace);
    w.textElement("cbc:ProfileID", QStringLiteral("reporting:1.0"));
    w.textElement("cbc:ID", input.invoiceNumber);
    // The UUID and the previous hash are separate arguments that `xmlSafe` does not reach, so each
    // is filtered where it is written.
    w.textElement("cbc:UUID", zatcaXmlSafeText(invoiceUuid));
    w.textElement("cbc:IssueDate", input.issueDateTime.toString(QStringLiteral("yyyy-MM-dd")));
    w.textElement("cbc:IssueTime", input.issueDateTime.toString(QStringLiteral("HH:mm:ss")));
    w.start("cbc:InvoiceTypeCode");
    w.attribute("name", QByteArray(input.isSimplified ? "0200000" : "0100000"));
    w.text(zatcaDocumentTypeCode(input.documentType));
    w.end();
    w.textElement("cbc:DocumentCurrencyCode", QStringLiteral("SAR"));
    w.textElement("cbc:TaxCurrencyCode", QStringLiteral("SAR"));
    if (note) {
        w.start("cac:BillingReference");
        w.start("cac:InvoiceDocumentReference");
        w.textElement("cbc:ID", *input.billingReferenceId);
        w.end();
        w.end();
    }
    // The counter sits in the reference's UUID element and has no attachment, unlike the PIH
    // reference after it.
    w.start("cac:AdditionalDocumentReference");
    w.textElement("cbc:ID", QStringLiteral("ICV"));
    w.textElement("cbc:UUID", QString::number(icv));
    w.end();
    attachment(w, QStringLiteral("PIH"), zatcaXmlSafeText(previousInvoiceHash));
    w.start("cac:Signature");
    // `withSignature` repeats this identifier as its ReferencedSignatureID, so both must come from
    // the same constant.
    w.textElement("cbc:ID", QString::fromLatin1(ubl_names::invoiceSignatureId));
    w.textElement("cbc:SignatureMethod", xadesMethod);
    w.end();

    w.start("cac:AccountingSupplierParty");
    w.start("cac:Party");
    if (input.sellerCrn && !input.sellerCrn->isEmpty()) partyIdentification(w, "CRN", *input.sellerCrn);
    postalAddress(w, input.sellerAddress);
    partyTaxScheme(w, input.sellerVatNumber);
    registrationName(w, input.sellerName);
    w.end();
    w.end();

    w.start("cac:AccountingCustomerParty");
    w.start("cac:Party");
    // The ID is trimmed when written, as the check for blank ignores outer spaces. A buyer with no
    // details still gets an empty party element.
    if (!blank(input.buyerNationalId)) partyIdentification(w, "NAT", input.buyerNationalId->trimmed());
    postalAddress(w, input.buyerAddress);
    if (input.buyerVatNumber) partyTaxScheme(w, *input.buyerVatNumber);
    if (input.buyerName) registrationName(w, *input.buyerName);
    w.end();
    w.end();

    w.start("cac:Delivery");
    w.textElement("cbc:ActualDeliveryDate", input.supplyDate.toString(QStringLiteral("yyyy-MM-dd")));
    w.end();
    // The reason for an adjustment travels in the payment means, so a plain invoice has no such
    // block.
    if (note) {
        w.start("cac:PaymentMeans");
        w.textElement("cbc:PaymentMeansCode", QStringLiteral("10"));
        w.textElement("cbc:InstructionNote", *input.adjustmentReason);
        w.end();
    }

    // The total comes from the input while the subtotals are summed from the lines. They agree as
    // long as the caller's total is the sum of the lines' VAT.
    w.start("cac:TaxTotal");
    amount(w, "cbc:TaxAmount", input.vatTotalMinor);
    for (const auto& group : vatBreakdown(input.lines)) {
        w.start("cac:TaxSubtotal");
        amount(w, "cbc:TaxableAmount", group.taxable);
        amount(w, "cbc:TaxAmount", group.tax);
        w.start("cac:TaxCategory");
        w.textElement("cbc:ID", zatcaCategoryCode(group.category));
        w.textElement("cbc:Percent", numberText(group.rate));
        // `checkVatCategories` has made sure that a standard group has no reason and each other
        // group has one.
        if (group.reason) {
            w.textElement("cbc:TaxExemptionReasonCode", zatcaReasonCode(*group.reason));
            w.textElement("cbc:TaxExemptionReason", group.reasonText.value_or(QString()));
        }
        taxScheme(w);
        w.end();
        w.end();
    }
    w.end();
    // The same VAT total again, this time without subtotals. Document and tax currency are both
    // SAR, so the two figures must stay equal.
    w.start("cac:TaxTotal");
    amount(w, "cbc:TaxAmount", input.vatTotalMinor);
    w.end();

    // Summed here from the lines, whereas the tax-exclusive and tax-inclusive amounts below are
    // taken from the input as they are.
    BigInt lineExtension = 0;
    for (const auto& line : input.lines) lineExtension += line.lineTotalMinor;
    w.start("cac:LegalMonetaryTotal");
    amount(w, "cbc:LineExtensionAmount", lineExtension);
    amount(w, "cbc:TaxExclusiveAmount", input.taxExclusiveMinor);
    amount(w, "cbc:TaxInclusiveAmount", input.taxInclusiveMinor);
    // The payable amount repeats the tax-inclusive one: no prepayment or rounding enters between
    // them.
    amount(w, "cbc:PayableAmount", input.taxInclusiveMinor);
    w.end();

    int n = 0;
    for (const auto& line : input.lines) {
        w.start("cac:InvoiceLine");
        w.textElement("cbc:ID", QString::number(++n));
        w.start("cbc:InvoicedQuantity");
        w.attribute("unitCode", QByteArray("PCE"));
        w.text(numberText(line.quantity));
        w.end();
        amount(w, "cbc:LineExtensionAmount", line.lineTotalMinor);
        w.start("cac:TaxTotal");
        amount(w, "cbc:TaxAmount", line.vatMinor);
        // This is the line's total with VAT: a net 10000 with VAT of 1500 is written as 115.00.
        amount(w, "cbc:RoundingAmount", line.lineTotalMinor + line.vatMinor);
        w.end();
        w.start("cac:Item");
        w.textElement("cbc:Name", line.description);
        w.start("cac:ClassifiedTaxCategory");
        w.textElement("cbc:ID", zatcaCategoryCode(line.category));
        w.textElement("cbc:Percent", numberText(line.vatRatePercent));
        taxScheme(w);
        w.end();
        w.end();
        w.start("cac:Price");
        amount(w, "cbc:PriceAmount", line.unitPriceMinor);
        w.end();
        w.end();
    }
    w.end();
    return w.toString();
}

// Wraps the signature element in a UBL extension and puts that at the front of the invoice. The
// result is new text; both arguments are left as they were.
QString ZatcaUblXmlBuilder::withSignature(const QString& xml, const QString& signatureXml) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    const ZatcaXmlDoc signature = parseZatcaXml(signatureXml.toUtf8());
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNs* cbc = rootNamespace(doc.get(), "cbc");

    // The node is created without a namespace because the declaration has to hang on the node
    // itself, which must exist first.
    xmlNode* extensions = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("UBLExtensions"), nullptr);
    xmlSetNs(extensions, declare(extensions, "ext", extNamespace));
    // UBL wants the extensions before everything else in the root. A root without children has no
    // sibling to insert before, so there the node is simply appended.
    if (root->children) xmlAddPrevSibling(root->children, extensions);
    else xmlAddChild(root, extensions);
    xmlNs* ext = extensions->ns;
    xmlNode* extension = child(extensions, ext, "UBLExtension");
    child(extension, ext, "ExtensionURI", &xadesMethod);
    xmlNode* content = child(extension, ext, "ExtensionContent");
    // Created with the inherited ext namespace, then switched to sig on the next line, once that
    // prefix is declared on the node.
    xmlNode* documentSignatures = child(content, nullptr, "UBLDocumentSignatures");
    xmlSetNs(documentSignatures, declare(documentSignatures, "sig", sigNamespace));
    // Declared this high up so that the elements beneath can use sac and sbc without declaring
    // them again.
    xmlNs* sac = declare(documentSignatures, "sac", sacNamespace);
    xmlNs* sbc = declare(documentSignatures, "sbc", sbcNamespace);
    xmlNode* information = child(documentSignatures, sac, "SignatureInformation");
    const QString signatureId = QString::fromLatin1(ubl_names::documentSignatureId);
    const QString referencedId = QString::fromLatin1(ubl_names::invoiceSignatureId);
    child(information, cbc, "ID", &signatureId);
    child(information, sbc, "ReferencedSignatureID", &referencedId);
    // The signature element belongs to its own document, so a deep copy made for `doc` is linked
    // in. Linking the original would leave one node in two trees.
    xmlNode* copy = xmlDocCopyNode(xmlDocGetRootElement(signature.get()), doc.get(), 1);
    if (!copy) throw std::bad_alloc();
    xmlAddChild(information, copy);
    return serialize(doc.get());
}

// Adds the QR code as one more document reference. Nothing here looks for an existing QR
// reference, so a second call adds a second one.
QString ZatcaUblXmlBuilder::withQrCode(const QString& xml, const QString& qrCodeBase64) {
    const ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNs* cac = rootNamespace(doc.get(), "cac");
    xmlNs* cbc = rootNamespace(doc.get(), "cbc");

    // The reference is built complete while still detached, and gets its place in the invoice at
    // the end.
    xmlNode* reference = xmlNewDocNode(doc.get(), cac, reinterpret_cast<const xmlChar*>("AdditionalDocumentReference"), nullptr);
    const QString qr = QStringLiteral("QR");
    child(reference, cbc, "ID", &qr);
    xmlNode* attachmentNode = child(reference, cac, "Attachment");
    const QString content = zatcaXmlSafeText(qrCodeBase64);
    xmlNode* object = child(attachmentNode, cbc, "EmbeddedDocumentBinaryObject", &content);
    xmlNewProp(object, reinterpret_cast<const xmlChar*>("mimeCode"), reinterpret_cast<const xmlChar*>("text/plain"));

    xmlNode* last = nullptr;
    // Looks at the root's direct children and keeps the last match. In a document from `build`
    // that is the PIH reference, so QR follows ICV and PIH.
    for (xmlNode* node = root->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix
            && xmlStrEqual(node->ns->prefix, reinterpret_cast<const xmlChar*>("cac"))
            && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>("AdditionalDocumentReference")))
            last = node;
    }
    // Staying next to its own kind keeps the element order UBL requires. The end of the root is
    // used when there is no reference to follow.
    if (last) xmlAddNextSibling(last, reference);
    else xmlAddChild(root, reference);
    return serialize(doc.get());
}
