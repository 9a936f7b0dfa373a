#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Waits until `window` holds the keyboard before a key is sent to it. On the offscreen platform a
// window's activation (after a dialog closes, or while other windows come and go) arrives as a
// later event: a key sent to the window before then reaches no focused control and is lost, about
// once in several runs when many tests run at once. A window that is hidden, or one behind an open
// pop-up, is left as it is.
inline void waitUntilTakingKeys(QWidget* window) {
    if (!window || !window->isVisible() || QApplication::activePopupWidget() || window->isActiveWindow()) return;
    static_cast<void>(QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000));
}
