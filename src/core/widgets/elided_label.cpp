#include "core/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

ElidedLabel::ElidedLabel(const QString& text, StylePicker picker, QWidget* parent) : StyledLabel(text, std::move(picker), parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, StyledLabel::minimumSizeHint().height()}; }

QSize ElidedLabel::sizeHint() const {
    // Rounded up: the eliding measures the text to the fraction of a pixel, and a width rounded
    // down would end a name that has all the room it asked for in an ellipsis.
    const QMargins margins = contentsMargins();
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right() + 2 * margin();
    return {width, StyledLabel::sizeHint().height()};
}

QString ElidedLabel::shownText() const {
    const QString full = text();
    const QFont shownFont = font();
    const int width = contentsRect().width();
    if (cut_.width != width || cut_.text != full || cut_.font != shownFont) {
        cut_ = {full, shownFont, width, fontMetrics().elidedText(full, Qt::ElideRight, width)};
    }
    return cut_.shown;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The line takes its direction from its own first letter, as a plain label's does. The painter
    // would otherwise use the application's direction, which stays left to right while only the
    // window turns: an Arabic sentence with a Latin word or a closing full stop came out in
    // left-to-right order. The window's direction would in turn move the full stop of a Latin
    // name such as "Acme Ltd." to its left end.
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask);
    const int flags = int(horizontal | Qt::AlignVCenter);
    const QString shown = shownText();
    if (KeptLine::canKeep(shown, flags)) {
        line_.draw(p, contentsRect(), flags, shown);
    } else {
        p.drawText(contentsRect(), flags, shown);
    }
}
