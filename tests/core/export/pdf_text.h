#pragma once

#include "support/external_tool.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

// What pdftotext finds in a document, exactly as it gives it.
inline QString pdfRawText(const QString& pdfPath) {
    const ToolResult result = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath,
                                                                     QStringLiteral("-")});
    return QString::fromUtf8(result.out);
}

// What a PDF reader finds in a document: pdftotext's text, with Arabic presentation forms folded
// back by NFKC and the bidi marks it wraps around right-to-left runs removed.
inline QString pdfText(const QString& pdfPath) {
    QString text = pdfRawText(pdfPath).normalized(QString::NormalizationForm_KC);
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066',
                                u'\u2067', u'\u2068', u'\u2069'}) {
        text.remove(QChar(mark));
    }
    return text;
}

inline QString pdfTextOfBytes(const QByteArray& bytes, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return pdfText(path);
}

// A word as pdftotext places it, in points from the top left corner of its page, with its text
// read as pdfText reads it.
struct PdfWord {
    int page = 0;
    QString text;
    qreal xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    qreal yMiddle() const { return (yMin + yMax) / 2; }
};

// Every word of a document with its box, from `pdftotext -bbox`. That gives Arabic glyph by glyph,
// left to right as drawn: touching Arabic glyphs are joined back into one word, in reading order.
inline std::vector<PdfWord> pdfWords(const QString& pdfPath) {
    const ToolResult result = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                     pdfPath, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page [^>]*>|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch& m : tag.globalMatch(QString::fromUtf8(result.out))) {
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5).normalized(QString::NormalizationForm_KC);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        for (const char16_t mark : {u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E'}) text.remove(QChar(mark));
        const PdfWord word{page, text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
        const auto arabic = [](const QString& t) { return std::any_of(t.begin(), t.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }); };
        if (!words.empty()) {
            PdfWord& last = words.back();
            if (last.page == page && std::abs(last.yMin - word.yMin) < 0.5 && word.xMin - last.xMax < 0.8 && word.xMin - last.xMax > -2 &&
                arabic(last.text) && arabic(word.text)) {
                last.text = word.text + last.text;
                last.xMax = std::max(last.xMax, word.xMax);
                continue;
            }
        }
        words.push_back(word);
    }
    return words;
}

inline bool sameWord(const PdfWord& word, const QString& text) {
    if (word.text == text) return true;
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return word.text == reversed;
}

// The words of pdftotext's raw text whose Arabic letters were drawn apart. A shaped letter that
// joins the next one is drawn with an initial or medial glyph, which the PDF maps back to a
// presentation form (U+FB50 to U+FEFF); a letter that joins on both sides but comes back as its
// plain code point directly before another Arabic letter was drawn in its isolated form.
inline QStringList unjoinedArabicWords(const QString& rawText) {
    const auto joinsBothWays = [](char16_t c) {
        return c == 0x0626 || c == 0x0628 || (c >= 0x062A && c <= 0x062E) || (c >= 0x0633 && c <= 0x063A) ||
               (c >= 0x0641 && c <= 0x0647) || c == 0x064A || c == 0x06A9 || c == 0x06AF || c == 0x06CC;
    };
    const auto arabicLetter = [](char16_t c) { return (c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3); };
    QStringList found;
    for (const QString& word : rawText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        for (int i = 0; i + 1 < word.size(); ++i) {
            if (joinsBothWays(word[i].unicode()) && arabicLetter(word[i + 1].unicode())) {
                found << word;
                break;
            }
        }
    }
    return found;
}
