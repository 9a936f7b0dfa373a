#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

// Where every error that nothing caught ends: it is written to the debug log and, while the
// window has a messenger and a catalogue, shown there as the one sentence of the error (a new
// notice replacing the one on screen). The program goes on.
class UncaughtErrorNotice {
public:
    // Shows notices in `window` from now on.
    void attach(QWidget* window) { window_ = window; }

    void report(std::exception_ptr error) const;
    // The same as a callback, for work whose failure nothing else handles.
    std::function<void(std::exception_ptr)> handler() const;

    // Shows the sentence for `error` in the messenger of `window`; nothing without one.
    static void showUncaughtError(const QWidget* window, std::exception_ptr error);

private:
    QPointer<QWidget> window_;
};
