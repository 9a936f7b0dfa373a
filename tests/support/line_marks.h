#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace line_marks_detail {

// Whether a pixel is drawn on the background, past the faint edge of anti-aliasing.
inline bool inked(QRgb pixel, QRgb background) {
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) + std::abs(qBlue(pixel) - qBlue(background)) > 96;
}

inline QRect boxInWindow(const QWidget* widget) { return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()}; }

}  // namespace line_marks_detail

// The first and last rows of the ink of `text`'s first line in `shown`, a grab of its window: from
// the first row that holds ink to the last before a row without any.
inline std::optional<std::pair<int, int>> firstLineInk(const QImage& shown, const QLabel* text) {
    using namespace line_marks_detail;
    const QRect box = boxInWindow(text);
    const QRgb background = shown.pixel(box.topLeft());
    std::optional<int> top;
    int bottom = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool row = false;
        for (int x = box.left(); x <= box.right() && !row; ++x) row = inked(shown.pixel(x, y), background);
        if (row && !top) top = y;
        if (row) bottom = y;
        if (!row && top) break;
    }
    if (!top) return std::nullopt;
    return std::pair{*top, bottom};
}

// A mark beside `text` (a warning, a question, a link) drawn in `shown`, a grab of its window, in
// the `reach` pixels at the text's start side (the left in English, the right in Arabic), over the
// text's height: it is drawn at the size of the program's other marks (at least 15 px across, as
// an 18 or 20 px icon is, not a character of the text's size), and the middle of its ink is level
// with the middle of the ink of the text's first line, however many lines the text runs to.
inline ::testing::AssertionResult markLevelWithFirstLine(const QImage& shown, const QLabel* text, int reach = 28) {
    using namespace line_marks_detail;
    const std::string said = text->text().toStdString();
    const std::optional<std::pair<int, int>> line = firstLineInk(shown, text);
    if (!line) return ::testing::AssertionFailure() << "\"" << said << "\" shows no ink";
    const QRect box = boxInWindow(text);
    const bool rightToLeft = text->layoutDirection() == Qt::RightToLeft;
    const QRect strip = rightToLeft ? QRect(box.right() + 1, box.top() - 3, reach, box.height() + 6)
                                    : QRect(box.left() - reach, box.top() - 3, reach, box.height() + 6);
    const QRgb background = shown.pixel(box.topLeft());
    QRect mark;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            if (shown.rect().contains(x, y) && inked(shown.pixel(x, y), background)) mark |= QRect(x, y, 1, 1);
        }
    }
    if (mark.isEmpty()) return ::testing::AssertionFailure() << "no mark beside \"" << said << "\"";
    const double markMiddle = mark.top() + (mark.height() - 1) / 2.0;
    const double lineMiddle = (line->first + line->second) / 2.0;
    const bool iconSized = std::max(mark.width(), mark.height()) >= 15;
    // An Arabic line's dots below its letters pull the ink's middle a little lower than the line's.
    const bool level = std::abs(markMiddle - lineMiddle) <= 3.0;
    if (!iconSized || !level) {
        return ::testing::AssertionFailure() << "the mark beside \"" << said << "\" is " << mark.width() << "x" << mark.height()
                                             << " px and inks rows " << mark.top() << "-" << mark.bottom() << ", its first line "
                                             << line->first << "-" << line->second;
    }
    return ::testing::AssertionSuccess();
}
