#pragma once

#include "core/theme/text_style.h"
#include "core/widgets/kept_line.h"

#include <QLabel>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AppTheme;

// A label that takes its font and colour from a text style of the window's theme, and takes them
// again whenever the theme changes. Plain text is laid out by the style: lines stand the style's
// line height apart (never closer than the glyphs need), and a style with tabular figures gives
// every digit of a one-line, left-to-right text the room of the widest, so amounts in a column
// align digit by digit. Rich, selectable or mnemonic text is left to the label itself.
class StyledLabel : public QLabel {
    Q_OBJECT

public:
    using StylePicker = std::function<TextStyle(const AppTheme&)>;

    StyledLabel(StylePicker picker, QWidget* parent);
    StyledLabel(const QString& text, StylePicker picker, QWidget* parent);

    void setStylePicker(StylePicker picker);
    // Sets where the text stands. Only the default start (left or leading) follows the layout's
    // direction when it changes; any other alignment given here holds, so a figure placed at the
    // right stays there when the label is later turned left to right.
    void setAlignment(Qt::Alignment alignment);
    // Applies the current theme's style now.
    void restyle();
    const TextStyle& textStyle() const { return style_; }

    // Whether the text is laid out by the style rather than by the label (see above).
    bool laysOutByStyle() const;
    // The distance from one line's top to the next's, for a line whose glyphs need `natural`.
    qreal linePitch(qreal natural) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid;
    void alignToLayout();
    // The text laid out `width` pixels wide, or unwrapped for a negative width; with its glyphs
    // kept for drawing when `keepsGlyphs`.
    Laid layOut(qreal width, bool keepsGlyphs = false) const;
    bool usesDigitCells() const;
    // What the label would need for `width` pixels of room, or its own preference when negative.
    QSize sizeFor(int width) const;
    // The text laid out `width` pixels wide for drawing, kept from the last paint when nothing it
    // depends on changed since.
    const Laid& laidForPaint(qreal width);
    // Whether the label's own painting would draw one plain line that a kept line draws alike.
    bool drawsKeptLine() const;
    // Paints as the label itself paints one plain line, from the kept line.
    void paintKeptLine();

    StylePicker picker_;
    TextStyle style_;
    bool alignsToLayout_ = false;
    // The sizes already worked out for the text, font and direction they were worked out for.
    struct SizeMemo {
        QString text;
        QFont font;
        bool wordWrap = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::vector<std::pair<int, QSize>> sizes;
    };
    mutable SizeMemo memo_;
    // The text as the last paint laid it out, and what that depended on.
    struct PaintMemo {
        QString text;
        QFont font;
        bool wordWrap = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qreal width = -1;
        std::shared_ptr<Laid> laid;
    };
    PaintMemo painted_;
    KeptLine keptLine_;
};

// Common pickers.
namespace TextStyles {
StyledLabel::StylePicker body();
StyledLabel::StylePicker bodyStrong();
StyledLabel::StylePicker secondary();
StyledLabel::StylePicker heading();
StyledLabel::StylePicker labelMedium();
StyledLabel::StylePicker labelSmall();
StyledLabel::StylePicker danger();
}  // namespace TextStyles
