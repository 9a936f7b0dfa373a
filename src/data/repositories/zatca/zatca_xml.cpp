/*
 * Reads XML text into a libxml2 tree and writes XML out as UTF-8 bytes. Parsing refuses bad input
 * in steps, from tests on the raw bytes to checks on the finished tree, and reports a refusal as
 * an exception. The writer appends to one buffer and keeps a stack of open elements; a start tag
 * stays pending until a child, a text or the end call settles how it closes. Calls have to nest:
 * start, attributes, content, end. Copying a parsed element uses the same calls, so copied and
 * newly built markup are escaped alike.
 */
#include "data/repositories/zatca/zatca_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace {

struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

bool forbiddenControl(uint code) { return code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D; }

// Control characters that stay legal in XML 1.0 but are written as references so they survive
// any reader: U+007F to U+0084 and U+0086 to U+009F, plus the forbidden ones should any slip by.
bool referencedControl(uint code) {
    return (code >= 0x01 && code <= 0x08) || code == 0x0B || code == 0x0C || (code >= 0x0E && code <= 0x1F)
        || (code >= 0x7F && code <= 0x84) || (code >= 0x86 && code <= 0x9F);
}

// The number is written in uppercase hexadecimal without leading zeros: 0x1F becomes "&#x1F;" and
// 0x07 becomes "&#x7;".
void appendReference(QByteArray& out, uint code) {
    out += "&#x";
    out += QByteArray::number(code, 16).toUpper();
    out += ';';
}

// The code point of the UTF-8 sequence at `i` when it is one of the two-byte controls U+0080 to U+009F.
int c1ControlAt(const QByteArray& utf8, qsizetype i) {
    // After the lead byte C2 the second byte equals the code point: C2 9F is U+009F. The length is
    // tested before the second byte is read, so a lone C2 at the end gives -1.
    if (static_cast<unsigned char>(utf8[i]) == 0xC2 && i + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return next;
    }
    return -1;
}

// Going byte by byte is enough because the markup characters are ASCII and never occur inside a
// longer UTF-8 sequence. A '>' is escaped just after "]]", a sequence XML does not allow in text;
// the look-back covers the bytes of this call alone.
void escapeText(QByteArray& out, const QByteArray& utf8) {
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>' && i >= 2 && utf8[i - 1] == ']' && utf8[i - 2] == ']') out += "&gt;";
        else if (c < 0x80 && referencedControl(c)) appendReference(out, c);
        else if (const int c1 = c1ControlAt(utf8, i); c1 >= 0 && referencedControl(static_cast<uint>(c1))) {
            appendReference(out, static_cast<uint>(c1));
            // Skips the second byte of the pair, which the reference already covers. U+0085 does
            // not come here, so both its bytes are copied unchanged.
            ++i;
        } else out += static_cast<char>(c);
    }
}

// Tab, line feed and carriage return become references because a parser turns the raw characters
// into spaces in an attribute value. The double quote is escaped because the writer delimits
// values with it; '>' is copied as it is.
void escapeAttribute(QByteArray& out, const QByteArray& utf8) {
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == 0x0A || c == 0x0D || c == 0x09 || (c < 0x80 && referencedControl(c))) appendReference(out, c);
        else if (const int c1 = c1ControlAt(utf8, i); c1 >= 0 && referencedControl(static_cast<uint>(c1))) {
            appendReference(out, static_cast<uint>(c1));
            ++i;
        } else out += static_cast<char>(c);
    }
}

QByteArray qualifiedName(const xmlChar* prefix, const xmlChar* local) {
    QByteArray name;
    // A name in the default namespace has no prefix, so the local name stands without a colon.
    if (prefix && *prefix) {
        name += reinterpret_cast<const char*>(prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(local);
    return name;
}

}  // namespace

ZatcaXmlDoc parseZatcaXml(const QByteArray& utf8) {
    // libxml2 sets up its global tables once, before any thread parses.
    static const bool initialised = (xmlInitParser(), true);
    Q_UNUSED(initialised);
    // Tested first, so the size also fits the int that libxml2 takes below.
    if (utf8.size() > zatcaXmlMaxBytes)
        throw ZatcaXmlError(QStringLiteral("The document is larger than %1 bytes").arg(zatcaXmlMaxBytes));
    // A plain byte search before the parser runs: the same characters inside a comment or a CDATA
    // section are refused too.
    if (utf8.contains("<!DOCTYPE")) throw ZatcaXmlError(QStringLiteral("The document declares a document type"));
    std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
    if (!context) throw std::bad_alloc();
    // The last two flags keep libxml2 from printing its messages; the error is still recorded in
    // the context, where it is read below.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    ZatcaXmlDoc doc(xmlCtxtReadMemory(context.get(), utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                      options));
    if (!doc || !context->wellFormed) {
        // The error belongs to the context, so its text is copied into a QString before the
        // context is freed. libxml2 ends its messages with a line break, hence the trim.
        const xmlError* error = xmlCtxtGetLastError(context.get());
        QString message = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                                  : QStringLiteral("The document is not well-formed XML");
        if (error) message += QStringLiteral(" (line %1)").arg(error->line);
        throw ZatcaXmlError(message);
    }
    if (doc->intSubset || doc->extSubset) throw ZatcaXmlError(QStringLiteral("The document declares a document type"));
    if (!xmlDocGetRootElement(doc.get())) throw ZatcaXmlError(QStringLiteral("The document has no root element"));
    return doc;
}

QString zatcaXmlSafeText(const QString& text) {
    // The first pass just looks, so text without forbidden characters is returned without building
    // a new string. Testing UTF-16 units is enough, as surrogates lie far above U+0020.
    bool clean = true;
    for (const QChar c : text) {
        if (forbiddenControl(c.unicode())) {
            clean = false;
            break;
        }
    }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!forbiddenControl(c.unicode())) out += c;
    }
    return out;
}

void ZatcaXmlWriter::declaration() { out_ += R"(<?xml version="1.0" encoding="UTF-8"?>)"; }

void ZatcaXmlWriter::closeStartTag() {
    if (startTagOpen_) {
        out_ += '>';
        startTagOpen_ = false;
    }
}

// The new element settles its parent's tag and marks the parent as having content. Starting a,
// then b, then ending both gives <a><b/></a>.
void ZatcaXmlWriter::start(const QByteArray& qualifiedName) {
    closeStartTag();
    if (!open_.empty()) open_.back().hasChildren = true;
    out_ += '<';
    out_ += qualifiedName;
    open_.push_back({qualifiedName, false});
    startTagOpen_ = true;
}

// Has to come after start and before any content: it appends to the pending tag without checking
// that one is open.
void ZatcaXmlWriter::attribute(const QByteArray& qualifiedName, const QByteArray& utf8Value) {
    out_ += ' ';
    out_ += qualifiedName;
    out_ += "=\"";
    escapeAttribute(out_, utf8Value);
    out_ += '"';
}

void ZatcaXmlWriter::text(const QByteArray& utf8) {
    closeStartTag();
    if (!open_.empty()) open_.back().hasChildren = true;
    escapeText(out_, utf8);
}

// Needs an open element, since the stack is read without a test. Without children the start tag is
// still pending, so it is completed in place.
void ZatcaXmlWriter::end() {
    const Open element = std::move(open_.back());
    open_.pop_back();
    if (!element.hasChildren) {
        out_ += "/>";
        startTagOpen_ = false;
        return;
    }
    closeStartTag();
    out_ += "</";
    out_ += element.name;
    out_ += '>';
}

void ZatcaXmlWriter::textElement(const QByteArray& qualifiedName, const QString& value) {
    start(qualifiedName);
    text(value);
    end();
}

// Recurses through the children in document order and drops comments and processing instructions.
// Namespace declarations are taken from the element itself, so a prefix declared on an ancestor of
// the starting element is written without its declaration.
void ZatcaXmlWriter::node(const xmlNode* element) {
    start(qualifiedName(element->ns ? element->ns->prefix : nullptr, element->name));
    // Ordinary attributes come before namespace declarations: the parser keeps the two apart,
    // and every element this program writes with both (the signature root) has them in that order.
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next)
        attribute(qualifiedName(attr->ns ? attr->ns->prefix : nullptr, attr->name),
                  zatcaTextContent(reinterpret_cast<const xmlNode*>(attr)));
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
        QByteArray name = "xmlns";
        if (ns->prefix) name += ':' + QByteArray(reinterpret_cast<const char*>(ns->prefix));
        attribute(name, QByteArray(ns->href ? reinterpret_cast<const char*>(ns->href) : ""));
    }
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) node(child);
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text(QByteArray(child->content ? reinterpret_cast<const char*>(child->content) : ""));
    }
    end();
}

// Serves attributes as well as elements, because libxml2 keeps an attribute's value as text nodes
// below it.
QByteArray zatcaTextContent(const xmlNode* node) {
    QByteArray out;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) out += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            out += zatcaTextContent(child);
        }
    }
    return out;
}
