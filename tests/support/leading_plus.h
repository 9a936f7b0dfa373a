#pragma once

#include "support/colour_contrast.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

// The marks of ink of `image` inside `area`, left to right: runs of columns holding pixels that
// stand out from `paper`.
inline std::vector<QRect> inkClusters(const QImage& image, const QRect& area, QRgb paper) {
    std::vector<QRect> clusters;
    int lastInk = -10;
    for (int x = area.left(); x <= area.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (contrastRatio(image.pixel(x, y), paper) < 2.0) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        if (top < 0) continue;
        // Columns of ink touching (or one pixel apart) belong to one mark.
        if (x - lastInk <= 2 && !clusters.empty()) {
            QRect& last = clusters.back();
            last.setRight(x);
            last.setTop(std::min(last.top(), top));
            last.setBottom(std::max(last.bottom(), bottom));
        } else {
            clusters.emplace_back(QPoint(x, top), QPoint(x, bottom));
        }
        lastInk = x;
    }
    return clusters;
}

// The size of the ink of a plus drawn in `font`.
inline QSize plusInkSize(const QFont& font) {
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(50, 120, QStringLiteral("+"));
    painter.end();
    const std::vector<QRect> ink = inkClusters(image, image.rect(), qRgb(255, 255, 255));
    return ink.size() == 1 ? ink.front().size() : QSize();
}

// The first mark of a button's label in reading order, as the button draws it: the rightmost one
// for a label that reads right to left, the leftmost one otherwise. Empty when the button shows no ink.
inline QRect leadingMarkOfLabel(QPushButton* button) {
    const QImage shot = button->grab().toImage();
    // Only the line the label is drawn on, clear of the button's outline and rounded corners (a
    // menu's arrow, when there is one, stands at the label's far end, below it).
    const QFontMetrics metrics(button->font());
    const QRect band(4, std::max(0, (shot.height() - metrics.height()) / 2), std::max(0, shot.width() - 8), std::min(shot.height(), metrics.height()));
    std::map<QRgb, int> counts;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) ++counts[shot.pixel(x, y)];
    }
    QRgb paper = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) paper = colour, most = count;
    }
    const std::vector<QRect> ink = inkClusters(shot, band, paper);
    if (ink.empty()) return {};
    const QString text = button->text();
    const bool rightToLeft = std::any_of(text.begin(), text.end(), [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; });
    return rightToLeft ? ink.back() : ink.front();
}

// Whether a button that adds something shows its plus first in the reading direction of its words.
inline ::testing::AssertionResult plusLeadsLabel(QPushButton* button) {
    const QSize plus = plusInkSize(button->font());
    const QRect lead = leadingMarkOfLabel(button);
    if (!plus.isEmpty() && std::abs(lead.width() - plus.width()) <= 1 && std::abs(lead.height() - plus.height()) <= 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the first mark of \"" << button->text().toStdString() << "\" is " << lead.width() << "x"
                                         << lead.height() << " px at x " << lead.x() << "; a plus is " << plus.width() << "x" << plus.height();
}
