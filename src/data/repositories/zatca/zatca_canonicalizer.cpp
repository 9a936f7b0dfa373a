/*
 * Turns invoice XML into canonical bytes and those bytes into the invoice hash. The text is parsed
 * into a libxml2 tree, the excluded elements are first collected and then cut out, and writeNode
 * and writeElement call each other down the remaining tree to append the output. Two namespace
 * maps travel down with them: what is in scope, and what an ancestor has already written. Each
 * element extends its own copies, so siblings do not affect one another.
 */
#include "data/repositories/zatca/zatca_canonicalizer.h"

#include "data/repositories/zatca/zatca_ubl_names.h"
#include "data/repositories/zatca/zatca_xml.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>
#include <vector>

namespace {

const char* const extensionsNamespace = ubl_names::extensionsNamespace.constData();
const char* const aggregateNamespace = ubl_names::aggregateNamespace.constData();

// Null reads as empty text. libxml2 leaves the prefix of a default namespace null, and the
// namespace maps hold it under "".
const char* chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Matches on namespace URI and local name, so the prefix a document chose does not matter. An
// element without a namespace never matches.
bool isNamed(const xmlNode* node, const char* local, const char* ns) {
    return node->ns && node->ns->href && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(local))
        && xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(ns));
}

// Only direct children are looked at, and ID is matched by local name in any namespace. The text
// is trimmed, so " QR " counts, but "qr" does not.
bool isQrDocumentReference(const xmlNode* node) {
    if (!isNamed(node, "AdditionalDocumentReference", aggregateNamespace)) return false;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, reinterpret_cast<const xmlChar*>("ID"))
            && QString::fromUtf8(zatcaTextContent(child)).trimmed() == QLatin1String("QR"))
            return true;
    }
    return false;
}

// Only collects: unlinking a node here would clear the next pointer this loop walks on. The search
// continues inside a marked element, so nested matches are listed too, after their ancestor.
void markExclusions(xmlNode* node, std::vector<xmlNode*>& marked) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (isNamed(child, "UBLExtensions", extensionsNamespace) || isNamed(child, "Signature", aggregateNamespace)
            || isQrDocumentReference(child))
            marked.push_back(child);
        markExclusions(child, marked);
    }
}

void applyExclusions(xmlDoc* doc) {
    std::vector<xmlNode*> marked;
    // A document shares its leading fields with a node, so it can be walked like one and the root
    // element is tested as its child.
    markExclusions(reinterpret_cast<xmlNode*>(doc), marked);
    // Unlinking each one, nested ones too, leaves every marked node a tree of its own.
    for (xmlNode* node : marked) xmlUnlinkNode(node);
    // Freeing takes the whole subtree, so this waits until all are unlinked. Otherwise freeing an
    // outer element would also free a marked one inside it, which the list still points to.
    for (xmlNode* node : marked) xmlFreeNode(node);
}

// Quotes, tabs and newlines stay as they are in text. A carriage return becomes a reference
// because a parser would read a raw one back as a newline.
void escapeText(QByteArray& out, const char* text) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#xD;"; break;
        default: out += *p;
        }
    }
}

// Tab and newline are escaped here, unlike in text, because a parser turns raw ones in an
// attribute value into spaces. The quote is escaped because it delimits the value, and '>' stays.
void escapeAttribute(QByteArray& out, const char* text) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#x9;"; break;
        case '\n': out += "&#xA;"; break;
        case '\r': out += "&#xD;"; break;
        default: out += *p;
        }
    }
}

// Prefix ("" for the default namespace) to namespace value.
using Namespaces = std::map<QByteArray, QByteArray>;

// Names compare by UTF-16 code units, which for the names met in practice is their byte order.
bool codeUnitLess(const QByteArray& a, const QByteArray& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseSensitive) < 0;
}

void appendQualified(QByteArray& out, const xmlNs* ns, const xmlChar* local) {
    if (ns && ns->prefix) {
        out += chars(ns->prefix);
        out += ':';
    }
    out += chars(local);
}

void writeNode(QByteArray& out, const xmlNode* node, const Namespaces& inScopeOfParent, const Namespaces& written);

void writeElement(QByteArray& out, const xmlNode* element, const Namespaces& inScopeOfParent, const Namespaces& written) {
    out += '<';
    appendQualified(out, element->ns, element->name);

    Namespaces inScope = inScopeOfParent;
    // A declaration on this element replaces the inherited one for the same prefix; xmlns="" is
    // kept as an empty value.
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) inScope[QByteArray(chars(ns->prefix))] = chars(ns->href);
    std::vector<std::pair<QByteArray, QByteArray>> toWrite;
    for (const auto& [prefix, value] : inScope) {
        const auto already = written.find(prefix);
        // An empty default namespace is written only to cancel a non-empty one already in the
        // output. In <a xmlns="u"><b xmlns=""> it appears on b; on a root element it is left out.
        if (prefix.isEmpty() && value.isEmpty()) {
            if (already != written.end() && !already->second.isEmpty()) toWrite.emplace_back(prefix, value);
            continue;
        }
        // A declaration counts whether or not the element uses the prefix, but is not repeated:
        // under a parent that wrote xmlns:p="u", the same declaration adds nothing, while
        // xmlns:p="v" is written.
        if (already == written.end() || already->second != value) toWrite.emplace_back(prefix, value);
    }
    std::sort(toWrite.begin(), toWrite.end(), [](const auto& a, const auto& b) {
        if (a.first.isEmpty() != b.first.isEmpty()) return a.first.isEmpty();
        return codeUnitLess(a.first, b.first);
    });
    Namespaces writtenHere = written;
    for (const auto& [prefix, value] : toWrite) {
        out += prefix.isEmpty() ? QByteArray(" xmlns") : " xmlns:" + prefix;
        out += "=\"";
        escapeAttribute(out, value.constData());
        out += '"';
        writtenHere[prefix] = value;
    }

    struct Attribute {
        const xmlAttr* attr;
        bool hasNamespace;
        QByteArray ns;
        QByteArray local;
    };
    std::vector<Attribute> attributes;
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        // An attribute without a prefix has no namespace, even where a default namespace is in
        // scope.
        const bool hasNs = attr->ns && attr->ns->prefix;
        attributes.push_back({attr, hasNs, hasNs ? QByteArray(chars(attr->ns->href)) : QByteArray(), chars(attr->name)});
    }
    // Unprefixed attributes come first, then order follows the namespace URI, not the prefix. With
    // a bound to "urn:z" and b to "urn:c", the attributes a:one, b:two and id are written as id,
    // b:two, a:one.
    std::stable_sort(attributes.begin(), attributes.end(), [](const Attribute& a, const Attribute& b) {
        if (a.hasNamespace != b.hasNamespace) return !a.hasNamespace;
        if (a.ns != b.ns) return codeUnitLess(a.ns, b.ns);
        return codeUnitLess(a.local, b.local);
    });
    for (const auto& a : attributes) {
        out += ' ';
        appendQualified(out, a.attr->ns, a.attr->name);
        out += "=\"";
        escapeAttribute(out, zatcaTextContent(reinterpret_cast<const xmlNode*>(a.attr)).constData());
        out += '"';
    }
    out += '>';
    for (const xmlNode* child = element->children; child; child = child->next) writeNode(out, child, inScope, writtenHere);
    // The end tag is written for empty elements too, so <a/> becomes <a></a>.
    out += "</";
    appendQualified(out, element->ns, element->name);
    out += '>';
}

void writeNode(QByteArray& out, const xmlNode* node, const Namespaces& inScopeOfParent, const Namespaces& written) {
    switch (node->type) {
    case XML_ELEMENT_NODE: writeElement(out, node, inScopeOfParent, written); break;
    case XML_TEXT_NODE:
    // CDATA loses its wrapper and is escaped like text: <![CDATA[a<b]]> becomes a&lt;b. Comments
    // fall to the default case and leave no output.
    case XML_CDATA_SECTION_NODE: escapeText(out, chars(node->content)); break;
    case XML_PI_NODE:
        out += "<?";
        out += chars(node->name);
        if (node->content && *node->content) {
            out += ' ';
            out += chars(node->content);
        }
        out += "?>";
        break;
    default: break;
    }
}

}  // namespace

QByteArray ZatcaCanonicalizer::canonicalize(const xmlDoc* document) {
    QByteArray out;
    for (const xmlNode* node = document->children; node; node = node->next) writeNode(out, node, {}, {});
    return out;
}

QByteArray ZatcaCanonicalizer::canonicalizeForHashing(const QString& xml) {
    ZatcaXmlDoc doc = parseZatcaXml(xml.toUtf8());
    // Changes only the tree parsed for this call, and has to come before writing, since the writer
    // skips none of the excluded elements itself.
    applyExclusions(doc.get());
    return canonicalize(doc.get());
}

QString ZatcaHashChain::hashInvoiceXml(const QString& xml) {
    // The 32 raw digest bytes are encoded, not their hex text, which gives 44 characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(ZatcaCanonicalizer::canonicalizeForHashing(xml), QCryptographicHash::Sha256).toBase64());
}

QString ZatcaHashChain::genesisHash() {
    return QStringLiteral("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==");
}
