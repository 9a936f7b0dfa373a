/*
 * Shapes a single line of text once and paints it again from the kept layout. A caller asks
 * canKeep whether the text and flags qualify, then calls draw, which does not check them again.
 * The draw step rebuilds the layout through layOutAsDrawn only when text, direction or font differ
 * from the last call, so a new rectangle, alignment or pen colour costs no shaping.
 */
#include "core/widgets/kept_line.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// The flags a kept line takes: where it stands and which way it reads.
constexpr int kKeptFlags = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextSingleLine | Qt::TextForceLeftToRight |
                           Qt::TextForceRightToLeft;

}  // namespace

std::unique_ptr<QTextLayout> layOutAsDrawn(const QString& text, const QFont& font, Qt::LayoutDirection direction, const QPaintDevice* device) {
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    // A layout drops most of its shaping at endLayout unless caching is on, and each draw would
    // then shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

KeptLine::KeptLine() = default;
KeptLine::~KeptLine() = default;

bool KeptLine::canKeep(const QString& text, int flags) {
    // The empty check comes first because front() and back() below need at least one character.
    if (text.isEmpty() || (flags & ~kKeptFlags) || (flags & Qt::AlignJustify)) return false;
    if (text.front().isSpace() || text.back().isSpace()) return false;
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
    }
    return true;
}

void KeptLine::draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (painter.pen().style() == Qt::NoPen) return;
    Qt::LayoutDirection direction = painter.layoutDirection();
    // A forced direction overrides the painter's, and left to right wins if both flags are set.
    if (flags & Qt::TextForceLeftToRight) {
        direction = Qt::LeftToRight;
    } else if (flags & Qt::TextForceRightToLeft) {
        direction = Qt::RightToLeft;
    }
    const QFont& font = painter.font();
    if (!layout_ || text != text_ || direction != direction_ || font != font_) {
        text_ = text;
        direction_ = direction;
        font_ = font;
        layout_ = layOutAsDrawn(text, font, direction);
    }
    if (layout_->lineCount() == 0) return;
    const QTextLine line = layout_->lineAt(0);
    // Leading and trailing turn with the direction, unless the alignment is absolute.
    Qt::Alignment visual = Qt::Alignment(flags);
    // No horizontal flag counts as leading, so it too turns to the right when the text reads right
    // to left.
    if (!(visual & Qt::AlignHorizontal_Mask)) visual |= Qt::AlignLeft;
    if (!(visual & Qt::AlignAbsolute) && (visual & (Qt::AlignLeft | Qt::AlignRight)) && direction == Qt::RightToLeft) {
        visual ^= (Qt::AlignLeft | Qt::AlignRight);
    }
    const qreal width = line.naturalTextWidth();
    const qreal height = line.ascent() + line.descent();
    qreal yoff = 0;
    if (visual & Qt::AlignBottom) {
        yoff = rect.height() - height;
    } else if (visual & Qt::AlignVCenter) {
        yoff = (rect.height() - height) / 2;
    }
    // The natural width places the bounds tested for clipping, the advance places the glyphs.
    // Right-aligned, a width of 120 in a rectangle of 100 gives boundsX -20, so the line is
    // clipped.
    qreal boundsX = 0;
    qreal xoff = 0;
    if (visual & Qt::AlignRight) {
        boundsX = rect.width() - width;
        xoff = rect.width() - line.horizontalAdvance();
    } else if (visual & Qt::AlignHCenter) {
        boundsX = (rect.width() - width) / 2;
        xoff = (rect.width() - line.horizontalAdvance()) / 2;
    }
    // A line that does not fit is cut at the rectangle, as drawText cuts it.
    const bool clips = !QRectF(rect).contains(QRectF(rect.x() + boundsX, rect.y() + yoff, width, height));
    if (clips) {
        painter.save();
        // Intersecting keeps any clip the caller had set, and the save and restore around the
        // drawing give it back unchanged.
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clips) painter.restore();
}
