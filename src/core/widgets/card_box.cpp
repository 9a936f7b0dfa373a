#include "core/widgets/card_box.h"

#include "core/theme/app_theme.h"
#include "core/widgets/rounded_frame.h"

#include <QPainter>

CardBox::CardBox(QWidget* parent) : QFrame(parent) {}

void CardBox::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    RoundedFrame{0.5, 10, QPen(theme.scheme().outline, 1), theme.scheme().surface}.paint(p, rect());
}
