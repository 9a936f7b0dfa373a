#include "core/widgets/card_box.h"

#include "core/theme/app_theme.h"

#include <QPainter>

CardBox::CardBox(QWidget* parent) : QFrame(parent) {}

void CardBox::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.scheme().outline, 1));
    p.setBrush(theme.scheme().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
