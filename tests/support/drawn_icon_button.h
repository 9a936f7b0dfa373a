#pragma once

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

// Whether `button` is an icon button as the program draws them: no character (a glyph some fonts
// lack or draw as a faint smudge) but a drawn mark at the icon size with strokes that cover a fair
// share of it, a hit area at least as large as a line of text with its padding, a tool tip that the
// screen reader's name repeats, and a place in the Tab order.
inline ::testing::AssertionResult isDrawnIconButton(const QPushButton* button) {
    if (!button) return ::testing::AssertionFailure() << "no button";
    const std::string name = button->objectName().toStdString();
    if (!button->text().isEmpty()) return ::testing::AssertionFailure() << name << " shows the text \"" << button->text().toStdString() << "\"";
    if (button->icon().isNull()) return ::testing::AssertionFailure() << name << " has no icon";
    if (button->iconSize().width() < 16 || button->iconSize().height() < 16) {
        return ::testing::AssertionFailure() << name << "'s icon is " << button->iconSize().width() << "x" << button->iconSize().height();
    }
    const QImage mark = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) inked += qAlpha(mark.pixel(x, y)) >= 128 ? 1 : 0;
    }
    if (inked * 12 < mark.width() * mark.height()) {
        return ::testing::AssertionFailure() << name << "'s mark inks " << inked << " of " << mark.width() * mark.height() << " pixels";
    }
    if (button->isVisible() && (button->width() < 32 || button->height() < 32)) {
        return ::testing::AssertionFailure() << name << " is " << button->width() << "x" << button->height() << " px";
    }
    if (button->toolTip().isEmpty() || button->accessibleName() != button->toolTip()) {
        return ::testing::AssertionFailure() << name << ": tool tip \"" << button->toolTip().toStdString() << "\", name \""
                                             << button->accessibleName().toStdString() << "\"";
    }
    if (!(button->focusPolicy() & Qt::TabFocus)) return ::testing::AssertionFailure() << name << " is out of the Tab order";
    return ::testing::AssertionSuccess();
}
