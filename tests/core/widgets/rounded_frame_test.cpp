#include "core/widgets/rounded_frame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct FrameCase {
    const char* name;
    QRect bounds;
    RoundedFrame frame;
};

// The box as antialiased drawRoundedRect paints it, over `background`.
QImage paintedDirectly(const FrameCase& c, const QSize& canvas, const QColor& background) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.frame.pen);
    p.setBrush(c.frame.brush);
    const qreal inset = c.frame.inset;
    p.drawRoundedRect(QRectF(c.bounds).adjusted(inset, inset, -inset, -inset), c.frame.radius, c.frame.radius);
    return image;
}

QImage paintedByFrame(const FrameCase& c, const QSize& canvas, const QColor& background) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    c.frame.paint(p, c.bounds);
    return image;
}

// The largest difference of one colour channel between the two pictures, and where it is.
std::pair<int, QPoint> largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (d > largest) {
                largest = d;
                at = QPoint(x, y);
            }
        }
    }
    return {largest, at};
}

// A box put together from its kept corners and edges looks as the plainly stroked box does: the
// same pixels but for the rounding of the blend, on light and dark grounds, wherever the box
// stands, for edges longer than the kept piece, and again when the picture comes from the cache.
TEST(RoundedFrame, PaintsTheBoxAsAStrokedRoundedRectangleWould) {
    const QColor outline(0xC4, 0xC9, 0xD4);
    const QColor primary(0x1F, 0x5E, 0xD8);
    QColor wash = primary;
    wash.setAlphaF(0.06);
    const FrameCase cases[] = {
        {"a quiz answer at rest", QRect(0, 0, 512, 33), {0.75, 6, QPen(outline, 1), Qt::NoBrush}},
        {"a focused quiz answer", QRect(0, 0, 512, 52), {0.75, 6, QPen(primary, 1.5), QBrush(wash)}},
        {"a card", QRect(0, 0, 544, 238), {0.5, 10, QPen(outline, 1), QBrush(QColor(0xFA, 0xFB, 0xFD))}},
        {"a card away from the origin", QRect(13, 7, 301, 197), {0.5, 10, QPen(outline, 1), QBrush(QColor(0x20, 0x24, 0x2C))}},
        {"a box just big enough for its corners", QRect(3, 4, 19, 19), {0.75, 6, QPen(outline, 1), Qt::NoBrush}},
        {"a box too small for its corners", QRect(2, 2, 12, 30), {0.75, 6, QPen(primary, 1.5), QBrush(wash)}},
    };
    const QSize canvas(600, 260);
    for (const QColor& background : {QColor(Qt::white), QColor(0x12, 0x14, 0x18)}) {
        for (const FrameCase& c : cases) {
            const QImage expected = paintedDirectly(c, canvas, background);
            for (const char* round : {"first", "cached"}) {
                const QImage painted = paintedByFrame(c, canvas, background);
                const auto [difference, at] = largestDifference(expected, painted);
                EXPECT_LE(difference, 3) << c.name << " on " << qPrintable(background.name()) << ", " << round
                                         << " paint, at " << at.x() << "," << at.y();
            }
        }
    }
}

// The box paints inside its bounds only: nothing of it spills onto the pixels around.
TEST(RoundedFrame, LeavesThePixelsAroundTheBoxAlone) {
    const FrameCase c{"a card", QRect(20, 10, 200, 100), {0.5, 10, QPen(Qt::black, 1), QBrush(Qt::red)}};
    const QImage painted = paintedByFrame(c, QSize(240, 130), Qt::white);
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (c.bounds.contains(x, y)) continue;
            ASSERT_EQ(painted.pixel(x, y), QColor(Qt::white).rgb()) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(painted.pixel(c.bounds.center()), QColor(Qt::red).rgb()) << "the inside is filled";
}

}  // namespace
