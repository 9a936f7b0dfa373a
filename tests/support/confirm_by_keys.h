#pragma once

// A confirmation answered from the keyboard. The question runs its own event loop while it is
// open, so the keys that answer it are sent from inside that loop, once the dialog holds the
// keyboard, rather than after the key that opened it returns.

#include "core/widgets/confirm_dialog.h"
#include "support/test_app_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <initializer_list>
#include <memory>
#include <vector>

// Presses `keys`, one after another, on the next confirmation to open in `run`'s window. Returns
// a flag that turns true once they were pressed on it and the window holds the keyboard again.
// The question is looked for on each turn of whichever event loop runs, without waiting inside
// one: a wait begun before the opening key was sent would hold that key back. Once the question
// has closed the window is activated again, as a window manager does for a closed dialog's owner
// (without one, neither the offscreen platform nor a bare X server gives it back).
inline std::shared_ptr<bool> answerNextConfirm(TestAppWindow& run, std::initializer_list<Qt::Key> keys) {
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, [&run, answered, pressed, poll, keys = std::vector<Qt::Key>(keys), deadline = QDeadlineTimer(10000)] {
        const auto stop = [poll] {
            poll->stop();
            poll->deleteLater();
        };
        if (deadline.hasExpired()) return stop();
        if (!*pressed) {
            auto* dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->focusWidget()) return;
            *pressed = true;
            for (const Qt::Key key : keys) run.press(key);
            return;
        }
        if (QApplication::activeModalWidget()) return;
        if (!run.window().isActiveWindow()) return run.window().activateWindow();
        *answered = true;
        stop();
    });
    poll->start();
    return answered;
}
