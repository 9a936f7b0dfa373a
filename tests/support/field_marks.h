#pragma once

#include "support/colour_contrast.h"

#include <QImage>
#include <QWidget>

#include <algorithm>

// What a field draws inside its frame, read from its picture: the chevron in the band at its
// trailing end, and where its text begins at the other side. The paper is the field's fill, taken
// just inside its top border, away from the corners.
struct FieldMarks {
    QRect chevron;       // in the field's own coordinates; empty when nothing is drawn there
    double chevronInk = 0;  // how much ink the chevron holds, darkness summed over its pixels
    int textStart = -1;  // the leading column of the text's ink, -1 when there is none
};

inline FieldMarks fieldMarks(QWidget& field) {
    constexpr int kTrailingBand = 32;
    constexpr int kFrame = 3;
    const QImage picture = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb paper = picture.pixel(picture.width() / 2, kFrame);
    const bool rightToLeft = field.layoutDirection() == Qt::RightToLeft;
    const int w = picture.width();
    const QRect band = rightToLeft ? QRect(kFrame, kFrame, kTrailingBand - kFrame, picture.height() - 2 * kFrame)
                                   : QRect(w - kTrailingBand, kFrame, kTrailingBand - kFrame, picture.height() - 2 * kFrame);
    const QRect text = rightToLeft ? QRect(kTrailingBand, kFrame, w - kTrailingBand - kFrame, band.height())
                                   : QRect(kFrame, kFrame, w - kTrailingBand - kFrame, band.height());
    FieldMarks marks;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (contrastRatio(c, paper) < 1.2) continue;
            marks.chevron |= QRect(x, y, 1, 1);
            marks.chevronInk += std::abs(qGray(c) - qGray(paper)) / 255.0;
        }
    }
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            if (contrastRatio(picture.pixel(x, y), paper) < 2.0) continue;
            marks.textStart = marks.textStart < 0 ? x : rightToLeft ? std::max(marks.textStart, x) : std::min(marks.textStart, x);
        }
    }
    return marks;
}
