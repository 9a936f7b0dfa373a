#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;
class QRect;
class QTextLayout;

// `text` laid out as QPainter::drawText lays out one line: aligned within the line by the
// drawing, read in `direction`, on a line too long to wrap, at the top of its layout.
std::unique_ptr<QTextLayout> layOutAsDrawn(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                                           const QPaintDevice* device = nullptr);

// One line of plain text drawn as QPainter::drawText(rect, flags, text) draws it, with its glyphs
// kept: a label that paints the same line again and again (the shell's labels, repainted with the
// window) shapes it once rather than on every paint. It draws a text with no line break, tab or
// space at either end, under flags of alignment and direction only; drawText draws the others.
class KeptLine {
public:
    KeptLine();
    ~KeptLine();
    KeptLine(const KeptLine&) = delete;
    KeptLine& operator=(const KeptLine&) = delete;

    // Whether `text` under `flags` is a line this keeps.
    static bool canKeep(const QString& text, int flags);
    // Draws `text` in the painter's font, pen and direction, as drawText(rect, flags, text) would.
    void draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

private:
    QString text_;
    QFont font_;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> layout_;
};
