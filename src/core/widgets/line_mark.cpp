/*
 * Draws a small outline mark level with the first line of the label beside it. paintEvent takes
 * the mark's square from markRect(), which has firstLineMiddle() lay out the label's first
 * paragraph again to find that line. The position is not stored: the event filter that
 * standBeside() puts on the label asks for a repaint, and painting works the place out anew.
 */
#include "core/widgets/line_mark.h"

#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

LineMark::LineMark(Shape shape, ColourPicker colour, QWidget* parent) : QWidget(parent), shape_(shape), colour_(std::move(colour)) {
    // The width is fixed but the height may grow with the row, which gives the mark room to move
    // down to the text's line.
    setFixedWidth(kSide);
    setMinimumHeight(kSide);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void LineMark::standBeside(StyledLabel* text) {
    // The former label is let go before the new one is watched. A null text is allowed and leaves
    // the mark centred in its own height.
    if (text_) text_->removeEventFilter(this);
    text_ = text;
    if (text_) text_->installEventFilter(this);
    update();
}

namespace {

// How far down `text` the middle of its first line stands, as the label draws it: lines as high as
// the style gives them (or as their glyphs need, an Arabic line taller), the whole text placed in
// the label by its vertical alignment.
qreal firstLineMiddle(const StyledLabel& text) {
    const QRect room = text.contentsRect().adjusted(text.margin(), text.margin(), -text.margin(), -text.margin());
    // What follows the first line break cannot change the first line, so it is not laid out.
    const QString paragraph = text.text().section(u'\n', 0, 0);
    QTextLayout layout(paragraph, text.font());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(text.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTextDirection(readingDirection(paragraph, text.layoutDirection()));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(text.wordWrap() ? room.width() : 1.0e6);
    layout.endLayout();
    const QFontMetricsF metrics(text.font());
    // The line's own ascent and descent count the glyphs really used, fallback fonts included; the
    // font's metrics stand in when no line could be made.
    const qreal natural = line.isValid() ? line.ascent() + line.descent() : metrics.ascent() + metrics.descent();
    const qreal first = text.laysOutByStyle() ? text.linePitch(natural) : metrics.height();
    // The height of all the text's lines at the label's width.
    const int hinted = text.heightForWidth(text.width());
    // A negative heightForWidth means the label gives no height for its width, so the size hint is
    // used. Taking off the margins leaves the height of the lines alone.
    const qreal height = (hinted >= 0 ? hinted : text.sizeHint().height()) - text.contentsMargins().top() - text.contentsMargins().bottom() -
                         2 * text.margin();
    const Qt::Alignment align = text.alignment();
    qreal top = room.top();
    if (align & Qt::AlignBottom) {
        // QRect::bottom() is the last pixel row inside, hence the 1: a room from 4 with height 30
        // has bottom 33 and ends at 34, so a text 20 high starts at 14.
        top = room.bottom() + 1 - height;
    } else if (align & Qt::AlignVCenter) {
        // In a room 40 high starting at 0, a text 20 high starts at 10.
        top = room.top() + (room.height() - height) / 2;
    }
    return top + first / 2;
}

}  // namespace

QRect LineMark::markRect() const {
    // Without a visible text the mark stands in the middle of its own height.
    qreal middle = height() / 2.0;
    if (text_ && text_->isVisible()) {
        // The text's first line, carried over into the mark's own coordinates.
        const QPoint origin = mapFromGlobal(text_->mapToGlobal(QPoint(0, 0)));
        middle = origin.y() + firstLineMiddle(*text_);
    }
    // Centres the square on the line and keeps it inside the widget: a middle of 12 gives top 2,
    // while a middle of 6 gives -4 and is drawn at 0. The inner max keeps the upper bound from
    // going below the lower one, which std::clamp forbids, when the widget is shorter than the
    // mark.
    const int top = std::clamp(static_cast<int>(std::lround(middle - kSide / 2.0)), 0, std::max(0, height() - kSide));
    return {0, top, kSide, kSide};
}

bool LineMark::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) update();
    return QWidget::event(event);
}

bool LineMark::eventFilter(QObject* watched, QEvent* event) {
    // The text moved, took another size or font, or was shown: its first line may stand elsewhere.
    if (watched == text_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
            update();
            break;
        default:
            break;
        }
    }
    // The filter just watches: the event still goes on to the label.
    return QWidget::eventFilter(watched, event);
}

void LineMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From here the shapes use coordinates within a square of side kSide, wherever it stands in
    // the widget.
    p.translate(markRect().topLeft());
    // The colour is picked at each paint, so a repaint is enough to follow the theme. The round
    // cap makes drawPoint leave a round dot as wide as the pen.
    p.setPen(QPen(colour_(AppTheme::of(this)), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (shape_) {
    case Shape::warning: {
        QPainterPath triangle;
        triangle.moveTo(10, 2.5);
        triangle.lineTo(18, 17);
        triangle.lineTo(2, 17);
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawLine(QPointF(10, 7.5), QPointF(10, 11.5));
        p.drawPoint(QPointF(10, 14.3));
        break;
    }
    case Shape::critical:
        p.drawEllipse(QRectF(2, 2, 16, 16));
        p.drawLine(QPointF(7, 7), QPointF(13, 13));
        p.drawLine(QPointF(13, 7), QPointF(7, 13));
        break;
    case Shape::info:
        p.drawEllipse(QRectF(2, 2, 16, 16));
        p.drawPoint(QPointF(10, 6.3));
        p.drawLine(QPointF(10, 9), QPointF(10, 14));
        break;
    case Shape::question: {
        p.drawEllipse(QRectF(2, 2, 16, 16));
        // Arabic writes its question mark turned the other way (؟).
        if (layoutDirection() == Qt::RightToLeft) {
            // Mirrors the hook about the square's middle, x becoming 20 - x: its start at 7.4
            // lands at 12.6. The ring is already drawn, and the dot at 10 stays where it is.
            p.translate(kSide, 0);
            p.scale(-1, 1);
        }
        QPainterPath hook;
        hook.moveTo(7.4, 8);
        hook.cubicTo(7.4, 4.9, 12.6, 4.9, 12.6, 8);
        hook.cubicTo(12.6, 10, 10, 10.2, 10, 12);
        p.drawPath(hook);
        p.drawPoint(QPointF(10, 14.6));
        break;
    }
    // The two heads mirror each other about x = 10 (6 and 14, 2.5 and 17.5), so this mark needs no
    // turning for right-to-left.
    case Shape::link: {
        p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
        QPainterPath heads;
        heads.moveTo(6, 6.5);
        heads.lineTo(2.5, 10);
        heads.lineTo(6, 13.5);
        heads.moveTo(14, 6.5);
        heads.lineTo(17.5, 10);
        heads.lineTo(14, 13.5);
        p.drawPath(heads);
        break;
    }
    }
}
