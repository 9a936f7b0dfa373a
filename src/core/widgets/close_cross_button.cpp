#include "core/widgets/close_cross_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/kept_picture.h"

#include <QPainter>
#include <QPixmap>

CloseCrossButton::CloseCrossButton(const Look& look, QWidget* parent) : QToolButton(parent), look_(look) {
    setFixedSize(look.size, look.size);
    if (!look.takesFocus) setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
}

void CloseCrossButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppTheme& theme = AppTheme::of(this);
    const QColor mark = isEnabled() ? theme.scheme().onSurfaceVariant : withOpacity(theme.scheme().onSurfaceVariant, 0.4);
    if (underMouse() || hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(theme.scheme().primary, 1.5) : Qt::NoPen);
        p.setBrush(withOpacity(theme.scheme().onSurface, 0.08));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        paintCross(p, mark);
        return;
    }
    // Every tab of the strip has one at rest, alike: its cross is stroked once and kept.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("closeCross:%1:%2:%3:%4:%5")
                            .arg(look_.size)
                            .arg(look_.crossInset)
                            .arg(look_.crossWidth)
                            .arg(mark.rgba())
                            .arg(ratio);
    p.drawPixmap(0, 0, keptPicture(key, size(), ratio, [&](QPainter& draw) {
                     draw.setRenderHint(QPainter::Antialiasing);
                     paintCross(draw, mark);
                 }));
}

void CloseCrossButton::paintCross(QPainter& p, const QColor& mark) const {
    p.setPen(QPen(mark, look_.crossWidth, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross = QRectF(rect()).adjusted(look_.crossInset, look_.crossInset, -look_.crossInset, -look_.crossInset);
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
}
