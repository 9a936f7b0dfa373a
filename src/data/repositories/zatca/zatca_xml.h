#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <vector>

// A text that is not a well-formed document, or one this program refuses to read (a document
// type declaration, an oversized input). The message is the parser's, in English.
class ZatcaXmlError : public std::runtime_error {
public:
    explicit ZatcaXmlError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct ZatcaXmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using ZatcaXmlDoc = std::unique_ptr<xmlDoc, ZatcaXmlDocFree>;

// Parses a document for the e-invoice code. Documents also come back from the gateway, so the
// parser loads no DTD, expands no entity, never reaches the network and refuses oversized input
// and any document type declaration.
ZatcaXmlDoc parseZatcaXml(const QByteArray& utf8);

// The largest document read, far above a 1,000-line invoice.
inline constexpr qsizetype zatcaXmlMaxBytes = 32 * 1024 * 1024;

// Removes the control characters that XML 1.0 forbids (all below U+0020 but tab, line feed and
// carriage return): written as they are or as character references, no parser reads them back.
QString zatcaXmlSafeText(const QString& text);

// The small writer behind every e-invoice document: no indentation, attributes in the order
// added, an element without children as an empty-element tag, one with a text child (even an
// empty one) with start and end tags. Its escaping is the one the authority's documents use,
// which differs from QXmlStreamWriter's.
class ZatcaXmlWriter {
public:
    void declaration();
    void start(const QByteArray& qualifiedName);
    void attribute(const QByteArray& qualifiedName, const QByteArray& utf8Value);
    void attribute(const QByteArray& qualifiedName, const QString& value) { attribute(qualifiedName, value.toUtf8()); }
    void text(const QByteArray& utf8);
    void text(const QString& value) { text(value.toUtf8()); }
    void end();
    // An element holding only a text.
    void textElement(const QByteArray& qualifiedName, const QString& value);
    // Writes a parsed element and everything under it by the same rules.
    void node(const xmlNode* element);

    const QByteArray& bytes() const { return out_; }
    QString toString() const { return QString::fromUtf8(out_); }

private:
    void closeStartTag();

    QByteArray out_;
    struct Open {
        QByteArray name;
        bool hasChildren = false;
    };
    std::vector<Open> open_;
    bool startTagOpen_ = false;
};

// The text content of a node: every text and CDATA below it, concatenated.
QByteArray zatcaTextContent(const xmlNode* node);
