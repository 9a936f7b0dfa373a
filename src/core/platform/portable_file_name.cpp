#include "core/platform/portable_file_name.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// File systems hold 255 bytes of a name; room is left for the extension and a "_2" of a copy.
constexpr int kMostBytes = 200;

bool isHeld(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // Invisible marks that turn the direction of what follows: a name holding them reads
    // otherwise than it sorts and is typed, and a text shown in a report may carry them.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;
    return !QStringLiteral("<>:\"/\\|?*").contains(QChar(char16_t(c)));
}

bool isEdge(QChar c) { return c == u'.' || c.isSpace(); }

QString withoutEdges(QString name) {
    qsizetype from = 0;
    while (from < name.size() && isEdge(name[from])) ++from;
    qsizetype to = name.size();
    while (to > from && isEdge(name[to - 1])) --to;
    return name.mid(from, to - from);
}

// The length of the name's part that Windows keeps for a device, or 0 when it is none.
qsizetype deviceNameLength(const QString& name) {
    static const QStringList devices = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (const QString& port : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
            for (const QString& digit : QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "¹", "²", "³"}) names << port + digit;
        }
        return names;
    }();
    // Windows reads the part before the first dot, spaces at its end ignored.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' ')) stem.chop(1);
    return devices.contains(stem, Qt::CaseInsensitive) ? stem.size() : 0;
}

// The longest start of `name` of at most kMostBytes in UTF-8 that ends between two characters
// as a reader sees them (a letter is never parted from its marks).
QString cutToLength(const QString& name) {
    if (name.toUtf8().size() <= kMostBytes) return name;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, name);
    qsizetype kept = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        if (name.left(at).toUtf8().size() > kMostBytes) break;
        kept = at;
    }
    return name.left(kept);
}

}  // namespace

QString portableFileName(const QString& text, const QString& whenEmpty) {
    QString held;
    for (const char32_t c : text.toUcs4()) {
        // A title broken over lines still reads as words apart.
        if (c == u'\t' || c == u'\n' || c == u'\r') held += u' ';
        else if (isHeld(c)) held += QString::fromUcs4(&c, 1);
    }
    QString name = withoutEdges(cutToLength(withoutEdges(held)));
    if (const qsizetype device = deviceNameLength(name)) name.insert(device, u'_');
    return name.isEmpty() ? whenEmpty : name;
}
