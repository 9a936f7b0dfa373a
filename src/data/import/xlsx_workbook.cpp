#include "data/import/xlsx_workbook.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <minizip/unzip.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>

XlsxReadError::XlsxReadError(const QString& reason, XlsxRefusal refusal)
    : std::runtime_error(reason.toStdString()), refusal_(refusal) {}

const XlsxCell* XlsxRow::cellAt(int column) const {
    for (const XlsxCell& cell : cells)
        if (cell.column == column) return &cell;
    return nullptr;
}

int XlsxRow::columnCount() const {
    int count = 0;
    for (const XlsxCell& cell : cells) count = std::max(count, cell.column + 1);
    return count;
}

namespace {

constexpr int kLastColumn = 16383;   // XFD
constexpr int kLastRow = 1048576;

[[noreturn]] void fail(const QString& reason, XlsxRefusal refusal = XlsxRefusal::unreadable) {
    throw XlsxReadError(reason, refusal);
}

// What the decoded workbook keeps, counted as it is streamed: every cell, row, shared string,
// style, relationship and sheet takes one item, every cell's text its characters, and the reading
// stops when either runs out. What has been kept also decides how far a part may inflate.
class KeptItems {
public:
    explicit KeptItems(const XlsxLimits& limits) : left_(limits.maxCells), charactersLeft_(limits.maxCharacters) {}
    void take() {
        ++items_;
        if (--left_ < 0) fail(QStringLiteral("The workbook has too many cells"));
    }
    void takeCharacters(qsizetype count) {
        characters_ += count;
        charactersLeft_ -= count;
        if (charactersLeft_ < 0) fail(QStringLiteral("The workbook's cells hold more text than any workbook read here"));
    }
    // Text kept to be handed on later (a shared string), counted when a cell names it.
    void keepText(qsizetype count) { characters_ += count; }
    std::int64_t items() const { return items_; }
    std::int64_t characters() const { return characters_; }

private:
    std::int64_t left_;
    std::int64_t charactersLeft_;
    std::int64_t items_ = 0;
    std::int64_t characters_ = 0;
};

// A string longer than a cell can hold makes the workbook unreadable, wherever it stands.
void checkCellLength(const QString& text, const QString& part) {
    if (text.size() > kMaxCellCharacters)
        fail(QStringLiteral("%1 holds a string longer than a cell can hold").arg(part));
}

// ---------------------------------------------------------------------------------------------
// The zip container, read from memory through minizip's I/O hooks: no entry ever becomes a path.

struct MemoryStream {
    const char* data = nullptr;
    ZPOS64_T size = 0;
    ZPOS64_T position = 0;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) {
    auto* source = static_cast<MemoryStream*>(opaque);
    return new MemoryStream(*source);
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const ZPOS64_T available = s->position < s->size ? s->size - s->position : 0;
    const uLong count = static_cast<uLong>(std::min<ZPOS64_T>(available, size));
    if (count > 0) std::memcpy(buffer, s->data + s->position, count);
    s->position += count;
    return count;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
    }
    if (offset > s->size || base > s->size - offset) return -1;
    s->position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// Entry names are compared as the packaging format says: case-insensitively, without a leading
// slash. They are lookup keys into the archive and nothing else.
QString partKey(const QString& name) {
    QString key = name.toLower();
    while (key.startsWith(u'/')) key.remove(0, 1);
    return key;
}

class ZipArchive {
public:
    ZipArchive(const QByteArray& bytes, const XlsxLimits& limits) : limits_(limits) {
        source_.data = bytes.constData();
        source_.size = static_cast<ZPOS64_T>(bytes.size());
        zlib_filefunc64_def hooks{};
        hooks.zopen64_file = memoryOpen;
        hooks.zread_file = memoryRead;
        hooks.zwrite_file = memoryWrite;
        hooks.ztell64_file = memoryTell;
        hooks.zseek64_file = memorySeek;
        hooks.zclose_file = memoryClose;
        hooks.zerror_file = memoryError;
        hooks.opaque = &source_;
        handle_.reset(unzOpen2_64("workbook", &hooks));
        zip_ = handle_.get();
        if (!zip_) fail(QStringLiteral("The file is not a zip archive"));
        indexEntries();
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive() { closePart(); }

    bool has(const QString& name) const { return entries_.contains(partKey(name)); }
    const XlsxLimits& limits() const { return limits_; }

    // Opens a part to be inflated piece by piece. A part is read once at most: a workbook whose
    // relationships lead to one part from two places would have it inflated and parsed again for
    // each, and no spreadsheet program writes one.
    void openPart(const QString& name) {
        closePart();
        const QString key = partKey(name);
        const auto found = entries_.constFind(key);
        if (found == entries_.constEnd()) fail(QStringLiteral("The workbook has no part %1").arg(name));
        if (opened_.contains(key))
            fail(QStringLiteral("The workbook names the part %1 twice, which no spreadsheet program writes").arg(name),
                 XlsxRefusal::unlikeAnySpreadsheet);
        opened_.insert(key);
        unz64_file_pos position = found.value();
        if (unzGoToFilePos64(zip_, &position) != UNZ_OK) fail(QStringLiteral("The zip directory is damaged"));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            fail(QStringLiteral("The zip directory is damaged"));
        if (info.flag & 1u) fail(QStringLiteral("The workbook is encrypted"));
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            fail(QStringLiteral("The workbook uses an unknown compression"));
        const auto declared = static_cast<std::int64_t>(std::min<ZPOS64_T>(info.uncompressed_size, INT64_MAX));
        if (declared > limits_.maxEntryBytes || declared > limits_.maxTotalBytes - totalRead_)
            fail(QStringLiteral("A part of the workbook is too large"));
        if (unzOpenCurrentFile(zip_) != UNZ_OK) fail(QStringLiteral("A part of the workbook cannot be opened"));
        partOpen_ = true;
        partAtEnd_ = false;
        partRead_ = 0;
        packedStart_ = unzGetCurrentFileZStreamPos64(zip_);
    }

    // Inflates up to `size` more bytes of the open part; 0 at its end, where its checksum has been
    // checked. The sizes an archive declares are its word only: the caps are checked against what
    // has really inflated.
    qsizetype readPart(char* buffer, qsizetype size) {
        if (!partOpen_ || partAtEnd_) return 0;
        if (partRead_ > limits_.maxEntryBytes || partRead_ > limits_.maxTotalBytes - totalRead_)
            fail(QStringLiteral("A part of the workbook is too large"));
        const int count = unzReadCurrentFile(zip_, buffer, static_cast<unsigned>(std::min<qsizetype>(size, 1 << 20)));
        if (count < 0) fail(QStringLiteral("A part of the workbook is damaged"));
        if (count == 0) {
            partAtEnd_ = true;
            partOpen_ = false;
            if (unzCloseCurrentFile(zip_) != UNZ_OK) fail(QStringLiteral("A part of the workbook is damaged"));
            return 0;
        }
        partRead_ += count;
        totalRead_ += count;
        return count;
    }

    // Bytes the open part has inflated to so far, and the packed bytes read for them (a block ahead
    // of what has inflated).
    std::int64_t partBytesRead() const { return partRead_; }
    std::int64_t partBytesPacked() const {
        if (!partOpen_) return INT64_MAX;
        return static_cast<std::int64_t>(unzGetCurrentFileZStreamPos64(zip_) - packedStart_);
    }

private:
    void closePart() {
        if (partOpen_) unzCloseCurrentFile(zip_);
        partOpen_ = false;
    }

    void indexEntries() {
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(zip_, &global) != UNZ_OK) fail(QStringLiteral("The zip directory is damaged"));
        if (global.number_entry > static_cast<ZPOS64_T>(limits_.maxEntries))
            fail(QStringLiteral("The zip archive has too many entries"));
        int status = unzGoToFirstFile(zip_);
        int count = 0;
        while (status == UNZ_OK) {
            if (++count > limits_.maxEntries) fail(QStringLiteral("The zip archive has too many entries"));
            char name[1024];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                fail(QStringLiteral("The zip directory is damaged"));
            unz64_file_pos position{};
            if (unzGetFilePos64(zip_, &position) != UNZ_OK) fail(QStringLiteral("The zip directory is damaged"));
            // A name longer than the buffer is cut by minizip; it cannot be a part we look for.
            if (info.size_filename < sizeof name) entries_.insert(partKey(QString::fromUtf8(name)), position);
            status = unzGoToNextFile(zip_);
        }
        if (status != UNZ_END_OF_LIST_OF_FILE) fail(QStringLiteral("The zip directory is damaged"));
    }

    struct Closer {
        void operator()(void* zip) const { unzClose(zip); }
    };

    XlsxLimits limits_;
    MemoryStream source_;
    // Owned by a member so the archive is closed even when the constructor throws.
    std::unique_ptr<void, Closer> handle_;
    unzFile zip_ = nullptr;
    QHash<QString, unz64_file_pos> entries_;
    QSet<QString> opened_;
    bool partOpen_ = false;
    bool partAtEnd_ = false;
    std::int64_t partRead_ = 0;
    ZPOS64_T packedStart_ = 0;
    std::int64_t totalRead_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The markup of a part, read as it inflates and before the XML parser sees it, for what no
// spreadsheet writes and what the parser would pay for far beyond its size: a document type
// declaration (the only way in to entity expansion), an element with more attributes than the
// format uses (the parser checks a start tag's attributes against each other, pair by pair), and
// more distinct names than the format has (each one costs the parser's dictionary). It only looks
// at the shape of tags; whether the XML is well-formed is the parser's to say.

class MarkupScanner {
public:
    MarkupScanner(const XlsxLimits& limits, const QString& part) : limits_(limits), part_(part) {}

    void scan(const char* data, qsizetype size) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        qsizetype at = 0;
        if (encoding_ == Encoding::undecided) {
            if (pendingCount_ + size < 2) {
                if (size == 1) pending_[pendingCount_++] = bytes[0];
                return;
            }
            unsigned char first[2];
            for (int i = 0; i < 2; ++i) first[i] = i < pendingCount_ ? pending_[i] : bytes[i - pendingCount_];
            // Parts may be written in UTF-16, told by a byte-order mark or by the zero beside '<'.
            if ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == '<' && first[1] == 0)) encoding_ = Encoding::utf16le;
            else if ((first[0] == 0xFE && first[1] == 0xFF) || (first[0] == 0 && first[1] == '<')) encoding_ = Encoding::utf16be;
            else encoding_ = Encoding::utf8;
            if (encoding_ == Encoding::utf8) {
                for (int i = 0; i < pendingCount_; ++i) step(pending_[i]);
                pendingCount_ = 0;
            }
        }
        if (encoding_ == Encoding::utf8) {
            while (at < size) {
                if (state_ == State::text) {
                    const void* open = std::memchr(bytes + at, '<', static_cast<std::size_t>(size - at));
                    if (!open) return;
                    at = static_cast<const unsigned char*>(open) - bytes;
                }
                step(bytes[at++]);
            }
            return;
        }
        for (; at < size; ++at) {
            pending_[pendingCount_++] = bytes[at];
            if (pendingCount_ < 2) continue;
            pendingCount_ = 0;
            step(encoding_ == Encoding::utf16le ? pending_[0] | (pending_[1] << 8) : (pending_[0] << 8) | pending_[1]);
        }
    }

private:
    enum class Encoding { undecided, utf8, utf16le, utf16be };
    enum class State { text, tagOpen, bang, elementName, inTag, attributeName, beforeValue, value, endTag, instruction, comment, cdata };

    static bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void step(char32_t c) {
        switch (state_) {
        case State::text:
            if (c == '<') state_ = State::tagOpen;
            return;
        case State::tagOpen:
            if (c == '/') {
                state_ = State::endTag;
            } else if (c == '?') {
                enter(State::instruction);
            } else if (c == '!') {
                bang_.clear();
                state_ = State::bang;
            } else {
                attributes_ = 0;
                name_.clear();
                state_ = State::elementName;
                appendToName(c);
            }
            return;
        case State::bang: {
            bang_ += static_cast<char>(c < 0x80 ? c : 0);
            static const std::string comment = "--";
            static const std::string cdata = "[CDATA[";
            if (bang_ == comment) enter(State::comment);
            else if (bang_ == cdata) enter(State::cdata);
            else if (comment.rfind(bang_, 0) != 0 && cdata.rfind(bang_, 0) != 0)
                fail(QStringLiteral("%1 declares a document type, which a workbook never needs").arg(part_));
            return;
        }
        case State::elementName:
            if (isSpace(c) || c == '/' || c == '>') {
                noteName();
                state_ = c == '>' ? State::text : State::inTag;
            } else {
                appendToName(c);
            }
            return;
        case State::inTag:
            if (c == '>') {
                state_ = State::text;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::value;
            } else if (!isSpace(c) && c != '/') {
                if (++attributes_ > limits_.maxAttributes)
                    fail(QStringLiteral("%1 has an element with more attributes than any spreadsheet writes").arg(part_),
                         XlsxRefusal::unlikeAnySpreadsheet);
                name_.clear();
                state_ = State::attributeName;
                appendToName(c);
            }
            return;
        case State::attributeName:
            if (c == '=' || isSpace(c) || c == '>' || c == '/') {
                noteName();
                state_ = c == '>' ? State::text : c == '/' ? State::inTag : State::beforeValue;
            } else {
                appendToName(c);
            }
            return;
        case State::beforeValue:
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::value;
            } else if (!isSpace(c) && c != '=') {
                state_ = State::inTag;
                step(c);
            }
            return;
        case State::value:
            if (c == quote_) state_ = State::inTag;
            return;
        case State::endTag:
            if (c == '>') state_ = State::text;
            return;
        case State::instruction:
        case State::comment:
        case State::cdata: {
            const char32_t closer = state_ == State::instruction ? '?' : state_ == State::comment ? '-' : ']';
            const bool closes = c == '>' && before_ == closer && (state_ == State::instruction || beforeThat_ == closer);
            beforeThat_ = before_;
            before_ = c;
            if (closes) state_ = State::text;
            return;
        }
        }
    }

    void enter(State state) {
        state_ = state;
        before_ = beforeThat_ = 0;
    }

    void appendToName(char32_t c) {
        // The format's names are a few dozen characters; a name is kept whole only to be counted.
        if (name_.size() >= 256)
            fail(QStringLiteral("%1 has a name longer than any spreadsheet writes").arg(part_), XlsxRefusal::unlikeAnySpreadsheet);
        if (c < 0x80) {
            name_ += static_cast<char>(c);
        } else {
            for (int shift = 24; shift >= 0; shift -= 8) name_ += static_cast<char>((c >> shift) & 0xFF);
        }
    }

    void noteName() {
        if (names_.find(name_) != names_.end()) return;
        names_.insert(name_);
        if (static_cast<qsizetype>(names_.size()) > limits_.maxNames)
            fail(QStringLiteral("%1 has more names than any spreadsheet writes").arg(part_), XlsxRefusal::unlikeAnySpreadsheet);
    }

    const XlsxLimits& limits_;
    QString part_;
    Encoding encoding_ = Encoding::undecided;
    unsigned char pending_[2] = {0, 0};
    int pendingCount_ = 0;
    State state_ = State::text;
    std::string bang_;
    std::string name_;
    std::unordered_set<std::string> names_;
    int attributes_ = 0;
    char32_t quote_ = 0;
    char32_t before_ = 0;
    char32_t beforeThat_ = 0;
};

// ---------------------------------------------------------------------------------------------
// XML, streamed from the inflating part: no tree is built, no network is used, and a part is
// never held whole.

void silence(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

class XmlStream {
public:
    XmlStream(ZipArchive& zip, const QString& part, const KeptItems& kept)
        : zip_(zip), part_(part), kept_(kept), limits_(zip.limits()), scanner_(limits_, part),
          itemsBefore_(kept.items()), charactersBefore_(kept.characters()) {
        initialiseLibxml();
        zip_.openPart(part);
        owner_.reset(xmlReaderForIO(inflateInto, nullptr, this, nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        reader_ = owner_.get();
        throwFailure();
        if (!reader_) fail(QStringLiteral("%1 cannot be read as XML").arg(part));
        xmlTextReaderSetErrorHandler(reader_, silence, nullptr);
    }
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Moves to the next node; false at the end of the document.
    bool next() {
        const int status = xmlTextReaderRead(reader_);
        throwFailure();
        if (status < 0) fail(QStringLiteral("%1 is not well-formed XML").arg(part_));
        if (status == 0) return false;
        const int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY_REFERENCE ||
            type == XML_READER_TYPE_ENTITY)
            fail(QStringLiteral("%1 declares a document type, which a workbook never needs").arg(part_));
        return true;
    }

    bool isStart() const { return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT; }
    bool isEnd() const { return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT; }
    bool isEmptyElement() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
    bool isText() const {
        const int type = xmlTextReaderNodeType(reader_);
        return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
    }
    int depth() const { return xmlTextReaderDepth(reader_); }
    bool named(const char* localName) const {
        const xmlChar* name = xmlTextReaderConstLocalName(reader_);
        return name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0;
    }
    const char* value() const {
        const xmlChar* text = xmlTextReaderConstValue(reader_);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

    // An attribute by local name, whatever its prefix; absent gives nullopt.
    std::optional<QByteArray> attribute(const char* localName) const {
        std::optional<QByteArray> found;
        if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) return found;
        do {
            const xmlChar* name = xmlTextReaderConstLocalName(reader_);
            if (name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0) {
                found = QByteArray(value());
                break;
            }
        } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
        xmlTextReaderMoveToElement(reader_);
        return found;
    }

    // The text directly inside the current element (a start tag), leaving the stream on its end
    // tag; the text of nested elements is skipped.
    QByteArray elementText() {
        QByteArray text;
        if (isEmptyElement()) return text;
        const int home = depth();
        while (next()) {
            if (isEnd() && depth() == home) break;
            if (isText() && depth() == home + 1) text.append(value());
        }
        return text;
    }

    // Skips to the end of the current element.
    void skipElement() {
        if (isEmptyElement()) return;
        const int home = depth();
        while (next())
            if (isEnd() && depth() == home) return;
    }

private:
    // libxml2's reader pulls the part through here: each piece is inflated, its markup scanned
    // before the parser sees it, and the part's size held to what it has kept so far. A refusal
    // cannot be thrown through the parser: it is kept, the parser told of an error, and thrown
    // from the stream's own call.
    static int inflateInto(void* context, char* buffer, int length) {
        auto* self = static_cast<XmlStream*>(context);
        if (self->failure_) return -1;
        try {
            const qsizetype count = self->zip_.readPart(buffer, length);
            self->scanner_.scan(buffer, count);
            self->checkInflatedBeyondKept();
            return static_cast<int>(count);
        } catch (const XlsxReadError& error) {
            self->failure_.emplace(error);
        } catch (const std::bad_alloc&) {
            self->failure_.emplace(QStringLiteral("The workbook is too large to read in memory"));
        }
        return -1;
    }

    void checkInflatedBeyondKept() const {
        const std::int64_t allowed = limits_.partBytesBeyondKept +
                                     (kept_.items() - itemsBefore_) * limits_.partBytesPerKeptItem +
                                     (kept_.characters() - charactersBefore_) * limits_.partBytesPerKeptCharacter;
        const std::int64_t read = zip_.partBytesRead();
        if (read > allowed && read / limits_.maxPackingRatio > zip_.partBytesPacked())
            fail(QStringLiteral("%1 inflates to far more than it holds, which no spreadsheet program writes").arg(part_),
                 XlsxRefusal::unlikeAnySpreadsheet);
    }

    void throwFailure() const {
        if (failure_) throw *failure_;
    }

    ZipArchive& zip_;
    QString part_;
    const KeptItems& kept_;
    const XlsxLimits& limits_;
    MarkupScanner scanner_;
    std::int64_t itemsBefore_;
    std::int64_t charactersBefore_;
    std::optional<XlsxReadError> failure_;
    struct ReaderFree {
        void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
    };
    std::unique_ptr<xmlTextReader, ReaderFree> owner_;
    xmlTextReaderPtr reader_ = nullptr;
};

// Spreadsheet strings escape characters XML cannot hold as _xHHHH_ (and a literal "_x" as _x005F_).
QString unescapeSpreadsheetText(const QByteArray& utf8) {
    QString text = QString::fromUtf8(utf8);
    if (!text.contains(u"_x")) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a string item (<si> or <is>): plain <t>, or rich-text runs <r><t> joined; phonetic
// guides (<rPh>) are not part of the value.
QString readStringItem(XmlStream& xml) {
    QByteArray text;
    if (xml.isEmptyElement()) return {};
    const int home = xml.depth();
    while (xml.next()) {
        if (xml.isEnd() && xml.depth() == home) break;
        if (!xml.isStart()) continue;
        if (xml.named("rPh")) xml.skipElement();
        else if (xml.named("t")) text.append(xml.elementText());
    }
    return unescapeSpreadsheetText(text);
}

// ---------------------------------------------------------------------------------------------
// Packaging: the relationships that lead from the package to the workbook and from it to sheets.

struct Relationship {
    QString type;
    QString target;  // resolved to an entry name
};

QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a relationship target against its source folder into an entry name; ".." steps that
// would climb above the package root simply stop at the root, as the target is only a lookup key.
QString resolveTarget(const QString& sourceFolder, const QString& target) {
    const QString joined = target.startsWith(u'/') ? target : sourceFolder + target;
    QStringList parts;
    for (const QString& piece : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u".") continue;
        if (piece == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(u'/');
}

QHash<QString, Relationship> readRelationships(ZipArchive& zip, const QString& sourcePart, KeptItems& kept) {
    QHash<QString, Relationship> relationships;
    const QString relsPart = relsPartOf(sourcePart);
    if (!zip.has(relsPart)) return relationships;
    XmlStream xml(zip, relsPart, kept);
    while (xml.next()) {
        if (!xml.isStart() || !xml.named("Relationship")) continue;
        if (xml.attribute("TargetMode").value_or(QByteArray()) == "External") continue;
        const auto id = xml.attribute("Id");
        const auto target = xml.attribute("Target");
        if (!id || !target) continue;
        kept.take();
        relationships.insert(QString::fromUtf8(*id),
                             {QString::fromUtf8(xml.attribute("Type").value_or(QByteArray())),
                              resolveTarget(folderOf(sourcePart), QString::fromUtf8(*target))});
    }
    return relationships;
}

std::optional<QString> targetOfType(const QHash<QString, Relationship>& relationships, const QString& typeEnd) {
    for (const Relationship& r : relationships)
        if (r.type.endsWith(typeEnd)) return r.target;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Number formats: which cells hold dates or times.

enum class FormatClass { Number, Date, DateTime, Time };

FormatClass builtInFormatClass(int id) {
    if (id >= 14 && id <= 17) return FormatClass::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return FormatClass::Time;
    if (id == 22) return FormatClass::DateTime;
    return FormatClass::Number;
}

// Looks for date and time tokens in a custom format's first section, outside quoted literals,
// escaped characters, fill and padding characters and bracketed modifiers (colours, conditions,
// locales); elapsed-time brackets such as [h] are time tokens.
FormatClass customFormatClass(const QString& code) {
    bool hasDate = false;
    bool hasHourOrSecond = false;
    bool hasMonthOrMinute = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i].toLower();
        if (ch == u';') break;
        if (ch == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) break;
            i = close;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar c) {
                    return c == u'h' || c == u'm' || c == u's';
                }))
                hasHourOrSecond = true;
            i = close;
        } else if (ch == u'y' || ch == u'd') {
            hasDate = true;
        } else if (ch == u'h' || ch == u's') {
            hasHourOrSecond = true;
        } else if (ch == u'm') {
            hasMonthOrMinute = true;
        } else if (ch == u'a' && (code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0 ||
                                   code.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0)) {
            hasHourOrSecond = true;
            i += code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0 ? 4 : 2;
        }
    }
    // A lone m is a month unless hours or seconds stand beside it.
    if (hasMonthOrMinute && !hasHourOrSecond) hasDate = true;
    if (hasDate && hasHourOrSecond) return FormatClass::DateTime;
    if (hasDate) return FormatClass::Date;
    if (hasHourOrSecond) return FormatClass::Time;
    return FormatClass::Number;
}

std::optional<int> toInt(const QByteArray& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// One class per cell style (the s attribute of a cell indexes the cellXfs list).
std::vector<FormatClass> readStyles(ZipArchive& zip, const std::optional<QString>& stylesPart, KeptItems& kept) {
    std::vector<FormatClass> styles;
    if (!stylesPart || !zip.has(*stylesPart)) return styles;
    QHash<int, FormatClass> custom;
    XmlStream xml(zip, *stylesPart, kept);
    bool inCellXfs = false;
    while (xml.next()) {
        if (xml.isEnd() && xml.named("cellXfs")) inCellXfs = false;
        if (!xml.isStart()) continue;
        if (xml.named("numFmt")) {
            const auto id = toInt(xml.attribute("numFmtId").value_or(QByteArray()));
            kept.take();
            if (id) custom.insert(*id, customFormatClass(QString::fromUtf8(xml.attribute("formatCode").value_or(QByteArray()))));
        } else if (xml.named("cellXfs")) {
            inCellXfs = !xml.isEmptyElement();
        } else if (inCellXfs && xml.named("xf")) {
            const int id = toInt(xml.attribute("numFmtId").value_or(QByteArray())).value_or(0);
            kept.take();
            styles.push_back(custom.contains(id) ? custom.value(id) : builtInFormatClass(id));
        }
    }
    return styles;
}

std::vector<QString> readSharedStrings(ZipArchive& zip, const std::optional<QString>& part, KeptItems& kept) {
    std::vector<QString> strings;
    if (!part || !zip.has(*part)) return strings;
    XmlStream xml(zip, *part, kept);
    while (xml.next()) {
        if (!xml.isStart() || !xml.named("si")) continue;
        kept.take();
        strings.push_back(readStringItem(xml));
        checkCellLength(strings.back(), *part);
        kept.keepText(strings.back().size());
    }
    return strings;
}

// ---------------------------------------------------------------------------------------------
// Cells.

struct DateParts {
    QDate date;
    QTime time;
};

// Day serials: in the 1900 system day 1 is 1 January 1900, and from day 61 on a day is counted
// from 30 December 1899. Spreadsheet programs show day 0 as 0 January 1900 and day 60 as a 29
// February 1900 that never was; a day that never was is no date, so the date is left invalid for
// them (a time within day 0 is still a time). In the 1904 system day 0 is 1 January 1904. Serials
// before the epoch or after 9999 are not dates.
std::optional<DateParts> fromSerial(double serial, bool uses1904) {
    if (!(serial >= 0) || serial >= 2958466.0) return std::nullopt;
    auto days = static_cast<qint64>(std::floor(serial));
    auto milliseconds = static_cast<qint64>(std::llround((serial - static_cast<double>(days)) * 86400000.0));
    if (milliseconds >= 86400000) {
        ++days;
        milliseconds -= 86400000;
    }
    QDate date;
    if (uses1904) date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61) date = QDate(1899, 12, 30).addDays(days);
    else if (days != 0 && days != 60) date = QDate(1899, 12, 31).addDays(days);
    if (date.year() > 9999) return std::nullopt;
    return DateParts{date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds))};
}

void setError(XlsxCell& cell, const QByteArray& raw) {
    cell.kind = XlsxCellKind::Error;
    cell.text = QString::fromUtf8(raw);
}

void setNumber(XlsxCell& cell, const QByteArray& raw, FormatClass format, bool uses1904) {
    const QByteArray literal = raw.trimmed();
    double value = 0;
    const char* begin = literal.constData();
    const char* end = begin + literal.size();
    const auto parsed = std::from_chars(begin, end, value);
    // NaN, infinities, overflow (1e400) and trailing junk are not numbers a cell can hold.
    if (literal.isEmpty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) {
        setError(cell, raw);
        return;
    }
    if (format != FormatClass::Number) {
        const auto parts = fromSerial(value, uses1904);
        const bool withinADay = value < 1.0;
        if (parts && (parts->date.isValid() || (format == FormatClass::Time && withinADay))) {
            cell.number = value;
            if (format == FormatClass::Time && withinADay) {
                cell.kind = XlsxCellKind::Time;
                cell.time = parts->time;
            } else if (format == FormatClass::Date) {
                cell.kind = XlsxCellKind::Date;
                cell.date = parts->date;
            } else {
                cell.kind = XlsxCellKind::DateTime;
                cell.date = parts->date;
                cell.time = parts->time;
            }
            return;
        }
    }
    const bool integral = std::all_of(literal.begin() + (literal.startsWith('-') || literal.startsWith('+') ? 1 : 0),
                                      literal.end(), [](char c) { return c >= '0' && c <= '9'; });
    cell.kind = integral ? XlsxCellKind::Integer : XlsxCellKind::Real;
    cell.number = value;
    cell.text = QString::fromLatin1(literal);
}

// A cell of type "d" holds an ISO 8601 date, date-time or time.
void setIsoDate(XlsxCell& cell, const QByteArray& raw, FormatClass format) {
    const QString text = QString::fromUtf8(raw.trimmed());
    if (text.startsWith(u'T')) {
        const QTime time = QTime::fromString(text.mid(1), Qt::ISODateWithMs);
        if (!time.isValid()) return setError(cell, raw);
        cell.kind = XlsxCellKind::Time;
        cell.time = time;
        return;
    }
    if (!text.contains(u'T')) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid()) return setError(cell, raw);
        cell.kind = XlsxCellKind::Date;
        cell.date = date;
        return;
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) return setError(cell, raw);
    cell.kind = format == FormatClass::Date ? XlsxCellKind::Date : XlsxCellKind::DateTime;
    cell.date = moment.date();
    if (cell.kind == XlsxCellKind::DateTime) cell.time = moment.time();
}

// A cell reference such as B7: the 0-based column, and the row. Anything past XFD1048576 or not a
// reference at all is refused; the numbers are checked before they could size anything.
struct CellReference {
    int column = 0;
    int row = 0;
};

std::optional<CellReference> parseReference(const QByteArray& text) {
    qsizetype i = 0;
    int column = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
        if (i >= 3) return std::nullopt;
        column = column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
    }
    if (i == 0 || column - 1 > kLastColumn) return std::nullopt;
    int row = 0;
    const qsizetype digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (i - digitsFrom >= 7) return std::nullopt;
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (i != text.size()) return std::nullopt;
    return CellReference{column - 1, row};
}

struct SheetContext {
    const std::vector<QString>& sharedStrings;
    const std::vector<FormatClass>& styles;
    bool uses1904 = false;
    QString part;
    KeptItems& kept;
};

// Reads one <c> element; returns false when it holds no value.
bool readCell(XmlStream& xml, const SheetContext& context, XlsxCell& cell) {
    const QByteArray type = xml.attribute("t").value_or(QByteArray("n"));
    const int style = toInt(xml.attribute("s").value_or(QByteArray("0"))).value_or(0);
    const FormatClass format =
        style >= 0 && static_cast<std::size_t>(style) < context.styles.size() ? context.styles[style] : FormatClass::Number;

    std::optional<QByteArray> value;
    std::optional<QString> inlineText;
    if (!xml.isEmptyElement()) {
        const int home = xml.depth();
        while (xml.next()) {
            if (xml.isEnd() && xml.depth() == home) break;
            if (!xml.isStart()) continue;
            if (xml.named("v")) value = xml.elementText();
            else if (xml.named("is")) inlineText = readStringItem(xml);
            else xml.skipElement();  // <f>: formulas are never evaluated, their cached value is used
        }
    }

    if (type == "inlineStr") {
        if (!inlineText) return false;
        cell.kind = XlsxCellKind::Text;
        cell.text = *inlineText;
        checkCellLength(cell.text, context.part);
        return true;
    }
    if (!value) return false;
    if (type == "s") {
        const auto index = toInt(*value);
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= context.sharedStrings.size())
            fail(QStringLiteral("%1 refers to a shared string that does not exist").arg(context.part));
        cell.kind = XlsxCellKind::Text;
        cell.text = context.sharedStrings[*index];
    } else if (type == "b") {
        const QByteArray flag = value->trimmed();
        if (flag == "1" || flag == "true" || flag == "0" || flag == "false") {
            cell.kind = XlsxCellKind::Boolean;
            cell.boolean = flag == "1" || flag == "true";
        } else {
            setError(cell, *value);
        }
    } else if (type == "e") {
        setError(cell, value->trimmed());
    } else if (type == "d") {
        setIsoDate(cell, *value, format);
    } else if (type == "n") {
        if (value->trimmed().isEmpty()) return false;  // a formula not yet calculated
        setNumber(cell, *value, format, context.uses1904);
    } else {  // "str" (a formula's string result) and types this reader does not know
        cell.kind = XlsxCellKind::Text;
        cell.text = unescapeSpreadsheetText(*value);
    }
    checkCellLength(cell.text, context.part);
    return true;
}

std::vector<XlsxRow> readSheet(ZipArchive& zip, const SheetContext& context) {
    std::vector<XlsxRow> rows;
    XmlStream xml(zip, context.part, context.kept);
    int lastRow = 0;
    std::size_t lastCellCount = 0;
    while (xml.next()) {
        if (!xml.isStart() || !xml.named("row")) continue;
        XlsxRow row;
        if (const auto r = xml.attribute("r")) {
            const auto number = toInt(*r);
            if (!number || *number < 1 || *number > kLastRow)
                fail(QStringLiteral("%1 has a row number out of range").arg(context.part));
            row.number = *number;
        } else {
            row.number = lastRow + 1;
            if (row.number > kLastRow) fail(QStringLiteral("%1 has too many rows").arg(context.part));
        }
        // Spreadsheet programs write a sheet's rows in ascending order, each once; read otherwise,
        // rows would come back in an order or a number the sheet does not show, or be dropped
        // below a header numbered after them. Ascending numbers also bound the rows a sheet has.
        if (row.number <= lastRow)
            fail(QStringLiteral("%1 numbers its rows out of order or twice: row %2 after row %3")
                     .arg(context.part)
                     .arg(row.number)
                     .arg(lastRow),
                 XlsxRefusal::rowsOutOfOrder);
        lastRow = row.number;
        if (xml.isEmptyElement()) continue;
        // Rows of a sheet are mostly alike: room for as many cells as the row before had.
        row.cells.reserve(lastCellCount);
        const int home = xml.depth();
        int nextColumn = 0;
        while (xml.next()) {
            if (xml.isEnd() && xml.depth() == home) break;
            if (!xml.isStart()) continue;
            if (!xml.named("c")) {
                xml.skipElement();
                continue;
            }
            XlsxCell cell;
            if (const auto r = xml.attribute("r")) {
                const auto reference = parseReference(r->trimmed());
                if (!reference || reference->row < 1 || reference->row > kLastRow)
                    fail(QStringLiteral("%1 has a cell reference out of range").arg(context.part));
                // A cell stands in the row that holds it; one naming another row is not moved there.
                if (reference->row != row.number)
                    fail(QStringLiteral("%1 has a cell in row %2 whose reference names another row").arg(context.part).arg(row.number));
                cell.column = reference->column;
            } else {
                if (nextColumn > kLastColumn) fail(QStringLiteral("%1 has too many columns").arg(context.part));
                cell.column = nextColumn;
            }
            nextColumn = cell.column + 1;
            if (readCell(xml, context, cell)) {
                context.kept.take();
                // A shared string counts at every cell that names it: each reader copies it there.
                context.kept.takeCharacters(cell.text.size());
                row.cells.push_back(std::move(cell));
            }
        }
        lastCellCount = std::min<std::size_t>(row.cells.size(), 64);
        if (!row.cells.empty()) {
            context.kept.take();
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

struct SheetEntry {
    QString name;
    QString relationshipId;
};

}  // namespace

namespace {

XlsxWorkbook decodeWorkbook(const QByteArray& bytes, const XlsxLimits& limits) {
    ZipArchive zip(bytes, limits);
    KeptItems kept(limits);

    const QString workbookPart = targetOfType(readRelationships(zip, QString(), kept), QStringLiteral("/officeDocument"))
                                     .value_or(QStringLiteral("xl/workbook.xml"));
    if (!zip.has(workbookPart)) fail(QStringLiteral("The file is a zip archive but not a workbook"));

    XlsxWorkbook workbook;
    std::vector<SheetEntry> entries;
    {
        XmlStream xml(zip, workbookPart, kept);
        while (xml.next()) {
            if (!xml.isStart()) continue;
            if (xml.named("workbookPr")) {
                const QByteArray flag = xml.attribute("date1904").value_or(QByteArray()).trimmed();
                workbook.uses1904Dates = flag == "1" || flag == "true";
            } else if (xml.named("sheet")) {
                kept.take();
                entries.push_back({QString::fromUtf8(xml.attribute("name").value_or(QByteArray())),
                                   QString::fromUtf8(xml.attribute("id").value_or(QByteArray()))});
            }
        }
    }

    const auto relationships = readRelationships(zip, workbookPart, kept);
    const QString folder = folderOf(workbookPart);
    const auto styles = readStyles(
        zip, targetOfType(relationships, QStringLiteral("/styles")).value_or(folder + QStringLiteral("styles.xml")), kept);
    const auto sharedStrings = readSharedStrings(
        zip, targetOfType(relationships, QStringLiteral("/sharedStrings")).value_or(folder + QStringLiteral("sharedStrings.xml")),
        kept);

    for (const SheetEntry& entry : entries) {
        const auto relationship = relationships.constFind(entry.relationshipId);
        if (relationship == relationships.constEnd())
            fail(QStringLiteral("The sheet %1 has no part in the workbook").arg(entry.name));
        XlsxSheet sheet;
        sheet.name = entry.name;
        // A chart sheet is a tab without cells.
        if (!relationship->type.endsWith(u"/chartsheet")) {
            const SheetContext context{sharedStrings, styles, workbook.uses1904Dates, relationship->target, kept};
            sheet.rows = readSheet(zip, context);
        }
        workbook.sheets.push_back(std::move(sheet));
    }
    return workbook;
}

}  // namespace

XlsxWorkbook readXlsxWorkbook(const QByteArray& bytes, const XlsxLimits& limits) {
    // The caps keep a workbook within memory; should memory run out all the same, the file is
    // refused like any other it cannot read, and nothing is left half done.
    try {
        return decodeWorkbook(bytes, limits);
    } catch (const XlsxReadError&) {
        throw;
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The workbook is too large to read in memory"));
    } catch (const std::exception& error) {
        fail(QStringLiteral("The workbook cannot be read: %1").arg(QString::fromUtf8(error.what())));
    }
}
