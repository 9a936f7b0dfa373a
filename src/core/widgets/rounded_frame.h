#pragma once

#include <QBrush>
#include <QPen>
#include <QRect>

class QPainter;

// A rounded box with an antialiased border, as drawRoundedRect paints it into `bounds` shrunk by
// `inset` on every side.
struct RoundedFrame {
    qreal inset;
    qreal radius;
    QPen pen;
    QBrush brush;

    // Paints the box with the painter's origin and clip, whatever its render hints. Stroking an
    // antialiased outline touches every pixel of the border one at a time, and a screen with a
    // handful of such boxes spent more on them than on its text. So the corners are stroked once
    // into a small picture kept in the pixmap cache, and the box is put together from it: the
    // corners copied, the straight edges repeated from the picture's middle, the inside filled.
    void paint(QPainter& painter, const QRect& bounds) const;
};
