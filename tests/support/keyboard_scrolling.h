#pragma once

#include "support/screen_walker.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

// A view of text alone that the keyboard scrolls: Tab reaches `area` inside `window` (shown, and
// shorter than what the area holds), which then draws its ring as every stop of the window must,
// and the arrow keys, Page Up and Down, Home and End move its view.
inline void expectKeyboardScrolls(QWidget* window, QAbstractScrollArea* area) {
    ASSERT_NE(area, nullptr);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (int i = 0; i < 20 && !area->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    }
    ASSERT_TRUE(area->hasFocus()) << "Tab never reaches the scrolled view";
    const QStringList findings = ScreenWalker::keyboardFindings(window);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    ASSERT_TRUE(area->hasFocus()) << "the walk of the Tab stops left the focus elsewhere";

    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the view shows all it holds: nothing to scroll";
    enum class Goes { down, up, top, bottom };
    const struct {
        Qt::Key key;
        Goes goes;
    } steps[] = {{Qt::Key_Down, Goes::down}, {Qt::Key_End, Goes::bottom}, {Qt::Key_Up, Goes::up},
                 {Qt::Key_PageUp, Goes::up},  {Qt::Key_Home, Goes::top},   {Qt::Key_PageDown, Goes::down}};
    for (const auto& [key, goes] : steps) {
        const int before = bar->value();
        QTest::keyClick(QApplication::focusWidget(), key);
        const int now = bar->value();
        const bool moved = goes == Goes::down ? now > before : goes == Goes::up ? now < before : now == (goes == Goes::top ? 0 : bar->maximum());
        EXPECT_TRUE(moved) << QKeySequence(key).toString().toStdString() << " moved the view from " << before << " to " << now << " of "
                           << bar->maximum();
    }
}
