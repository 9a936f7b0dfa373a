#include "core/widgets/rounded_frame.h"

#include "core/widgets/kept_picture.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// The length of the straight piece between the corners in the kept picture: an edge is laid from
// copies of it.
constexpr int kEdgePiece = 64;

QString cacheKey(const RoundedFrame& frame, int corner) {
    const QColor fill = frame.brush.style() == Qt::SolidPattern ? frame.brush.color() : QColor(Qt::transparent);
    return QStringLiteral("roundedFrame:%1:%2:%3:%4:%5:%6")
        .arg(frame.inset)
        .arg(frame.radius)
        .arg(frame.pen.style() == Qt::NoPen ? 0u : frame.pen.color().rgba())
        .arg(frame.pen.widthF())
        .arg(fill.rgba())
        .arg(corner);
}

// The box drawn the plain way, for what the kept picture does not cover.
void strokeDirectly(QPainter& painter, const QRect& bounds, const RoundedFrame& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(frame.pen);
    painter.setBrush(frame.brush);
    const QRectF box = QRectF(bounds).adjusted(frame.inset, frame.inset, -frame.inset, -frame.inset);
    painter.drawRoundedRect(box, frame.radius, frame.radius);
    painter.restore();
}

}  // namespace

void RoundedFrame::paint(QPainter& painter, const QRect& bounds) const {
    // How far from the box's outer edge a corner's curve and its antialiasing reach.
    const int corner = static_cast<int>(std::ceil(inset + radius + pen.widthF())) + 1;
    const int side = 2 * corner + kEdgePiece;
    const bool isPlainBrush = brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
    // The picture is kept at one device pixel per pixel; a scaled screen or a box too small to
    // hold two corners is drawn the plain way.
    if (!isPlainBrush || painter.device()->devicePixelRatio() != 1 || bounds.width() < 2 * corner + 1 ||
        bounds.height() < 2 * corner + 1) {
        strokeDirectly(painter, bounds, *this);
        return;
    }
    const QString key = cacheKey(*this, corner);
    const QPixmap picture =
        keptPicture(key, QSize(side, side), 1.0, [&](QPainter& draw) { strokeDirectly(draw, QRect(0, 0, side, side), *this); });

    const int left = bounds.left();
    const int top = bounds.top();
    const int right = bounds.right() + 1 - corner;
    const int bottom = bounds.bottom() + 1 - corner;
    const int far = side - corner;
    painter.drawPixmap(QPoint(left, top), picture, QRect(0, 0, corner, corner));
    painter.drawPixmap(QPoint(right, top), picture, QRect(far, 0, corner, corner));
    painter.drawPixmap(QPoint(left, bottom), picture, QRect(0, far, corner, corner));
    painter.drawPixmap(QPoint(right, bottom), picture, QRect(far, far, corner, corner));
    for (int x = left + corner; x < right; x += kEdgePiece) {
        const int length = std::min(kEdgePiece, right - x);
        painter.drawPixmap(QPoint(x, top), picture, QRect(corner, 0, length, corner));
        painter.drawPixmap(QPoint(x, bottom), picture, QRect(corner, far, length, corner));
    }
    for (int y = top + corner; y < bottom; y += kEdgePiece) {
        const int length = std::min(kEdgePiece, bottom - y);
        painter.drawPixmap(QPoint(left, y), picture, QRect(0, corner, corner, length));
        painter.drawPixmap(QPoint(right, y), picture, QRect(far, corner, corner, length));
    }
    if (brush.style() == Qt::SolidPattern) {
        painter.fillRect(QRect(left + corner, top + corner, right - left - corner, bottom - top - corner), brush.color());
    }
}
