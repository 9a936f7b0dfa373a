#pragma once

#include <QTest>
#include <QWidget>

// The child of `within` of type W that is on screen (the last found), not one rebuilt away and
// waiting to be deleted; nullptr when none shows within `ms` milliseconds.
template <class W>
W* shownChild(QWidget* within, int ms = 10000) {
    W* shown = nullptr;
    QTest::qWaitFor(
        [&] {
            for (W* candidate : within->findChildren<W*>()) {
                if (candidate->isVisible()) shown = candidate;
            }
            return shown != nullptr;
        },
        ms);
    return shown;
}
