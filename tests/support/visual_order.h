#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <optional>
#include <vector>

// Lays `layout` out on one line, as wide as it needs, as a paragraph of `direction` (automatic:
// the direction its own first strong letter gives it, as a plain label does).
inline QTextLine laidOnOneLine(QTextLayout& layout, Qt::LayoutDirection direction) {
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1'000'000);
    layout.endLayout();
    return line;
}

// Lays `text` out on one line as a right-to-left paragraph in `font` and tells whether the
// pieces of `value` (found in the text) appear on screen in their own left-to-right order: for a
// date 2025-06-25 the year stands left of the month and the month left of the day. Answers
// nothing when `value` is not in the text. This is what a reader of an Arabic sentence sees,
// worked out by the same text engine that draws the labels.
inline std::optional<bool> readsLeftToRightInRtl(const QString& text, const QString& value, const QFont& font) {
    const qsizetype at = text.indexOf(value);
    if (at < 0 || value.size() < 2) return std::nullopt;
    QTextLayout layout(text, font);
    const QTextLine line = laidOnOneLine(layout, Qt::RightToLeft);
    // The cursor between each pair of neighbouring characters of the value, from the first pair
    // to the last: inside a left-to-right run each one stands right of the one before.
    std::vector<qreal> xs;
    for (qsizetype i = at + 1; i < at + value.size(); ++i) xs.push_back(line.cursorToX(static_cast<int>(i)));
    for (std::size_t i = 1; i < xs.size(); ++i) {
        if (xs[i] <= xs[i - 1]) return false;
    }
    return true;
}

// Whether, in `text` laid out as a paragraph of `direction` (by default the direction its own
// first strong letter gives it, as a plain or an elided label draws it; a label laid out by its
// style takes the screen's direction), the middle of `before` stands left of the middle of
// `after`: in an English line an Arabic name must not turn the line around and carry the English
// words or the figures beside it to its other side.
inline bool standsLeftOf(const QString& text, const QString& before, const QString& after, const QFont& font,
                         Qt::LayoutDirection direction = Qt::LayoutDirectionAuto) {
    QTextLayout layout(text, font);
    const QTextLine line = laidOnOneLine(layout, direction);
    const auto middle = [&](const QString& part) { return line.cursorToX(static_cast<int>(text.indexOf(part) + part.size() / 2)); };
    return middle(before) < middle(after);
}

// Whether the character at `at` in `text`, laid out on one line as a paragraph of `direction`, is
// drawn as its mirror image (the glyph of its mirrored character): a chevron or a bracket in a
// right-to-left run turns to face the other way, in a left-to-right run it is drawn as written.
inline bool drawnMirrored(const QString& text, qsizetype at, const QFont& font, Qt::LayoutDirection direction = Qt::LayoutDirectionAuto) {
    const QChar written = text.at(at);
    const QChar mirror = written.mirroredChar();
    if (mirror == written) return false;
    QTextLayout layout(text, font);
    laidOnOneLine(layout, direction);
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> mirrorGlyph = raw.glyphIndexesForString(QString(mirror));
    const QList<quint32> writtenGlyph = raw.glyphIndexesForString(QString(written));
    bool mirrored = false;
    // Only the glyphs drawn for that one character.
    for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(at), 1)) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == writtenGlyph.value(0)) return false;
            if (glyph == mirrorGlyph.value(0)) mirrored = true;
        }
    }
    return mirrored;
}
