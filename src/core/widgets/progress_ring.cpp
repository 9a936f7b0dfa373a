/*
 * Spins a three-quarter arc by stepping an angle on a timer that runs between the show and hide
 * events, so a hidden ring asks for no repaints.
 */
#include "core/widgets/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>

ProgressRing::ProgressRing(QWidget* parent, int diameter) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 steps, about 0.72 s.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, diameter_ / 10.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(AppTheme::of(this).scheme().primary, pen, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts sixteenths of a degree, anticlockwise when positive, so the negated angle
    // turns the ring clockwise.
    p.drawArc(box, -angle_ * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}
