#include "core/widgets/close_cross_button.h"

#include "core/theme/app_theme.h"

#include <QPainter>

CloseCrossButton::CloseCrossButton(const Look& look, QWidget* parent) : QToolButton(parent), look_(look) {
    setFixedSize(look.size, look.size);
    if (!look.takesFocus) setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
}

void CloseCrossButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::of(this);
    if (underMouse() || hasFocus()) {
        p.setPen(hasFocus() ? QPen(theme.scheme().primary, 1.5) : Qt::NoPen);
        p.setBrush(withOpacity(theme.scheme().onSurface, 0.08));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const QColor mark = isEnabled() ? theme.scheme().onSurfaceVariant : withOpacity(theme.scheme().onSurfaceVariant, 0.4);
    p.setPen(QPen(mark, look_.crossWidth, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross = QRectF(rect()).adjusted(look_.crossInset, look_.crossInset, -look_.crossInset, -look_.crossInset);
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
}
