#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

// One paragraph of a printed document, laid out by Qt's text layout so that Arabic is shaped,
// joined and ordered by the bidi algorithm, and wrapped to a width. Runs of Arabic script are
// shaped with the font's full features; every other run is drawn unshaped, because Inter swaps
// hyphens, colons and dashes between figures for contextual glyphs that carry no character of
// their own, and readers of the PDF then lose them ("2025-03-07" came back as "2025 03 07").
class DocumentText {
public:
    // `direction` is the paragraph's reading direction; Qt::LayoutDirectionAuto takes it from the
    // text's first strong letter. `alignment` is horizontal and absolute (left means left).
    DocumentText(const QString& text, const QFont& font, qreal width, Qt::Alignment alignment,
                 Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);
    ~DocumentText();

    // The height of all its lines, at least one line of the font.
    qreal height() const { return height_; }
    // How many lines the text was wrapped into.
    int lineCount() const { return layout_->lineCount(); }
    // Draws the paragraph with its first line's top at `top`, across the width it was laid out in
    // from `left`.
    void draw(QPainter& painter, qreal left, qreal top) const;

    // The width the text takes on one line.
    static qreal naturalWidth(const QString& text, const QFont& font);

private:
    std::unique_ptr<QTextLayout> layout_;
    qreal height_ = 0;
};
