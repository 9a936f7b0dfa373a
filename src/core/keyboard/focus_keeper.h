#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QMoveEvent;
class QScrollArea;
class QWidget;

// Keeps the keyboard focus where a keyboard user can follow it, in every window of the program:
// - Whatever takes the focus is scrolled into view in every scroll area around it, however it came
//   (Tab from outside the area, Shift+Tab, a screen's own setFocus), and once more when the
//   layouts have settled, as a row made with the focus or a message shown above it moves it. A
//   control already in view is left where it stands; one larger than its view is shown where it is
//   partly seen already.
// - A focused button that its own action disables while it works (Save, Run, Check) keeps the
//   keyboard: left alone, the toolkit hands the focus to the next control and scrolls to it, and
//   the user's next key acts there. The focus waits on the button's row instead, the view stays
//   where it was, and the button takes the focus back when it is enabled again.
class FocusKeeper : public QObject {
public:
    // Watches the focus of the whole application for as long as `owner` lives.
    static void install(QObject* owner);

    // Scrolls each scroll area around `control` so that it stands whole in the area's view, or
    // fills the view where it is larger.
    static void bringIntoView(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusKeeper(QObject* owner);
    void onFocusChanged(QWidget* old, QWidget* now);
    // Brings `control` into view at the next turn of the event loop, its layouts settled first.
    void showOnceLaidOut(QWidget* control);
    // Follows the focused control that a layout moves out of its scroll area's view.
    void followMove(QWidget* moved, const QMoveEvent& move);

    // The button being disabled as it loses the focus, and where its scroll areas stood.
    QPointer<QAbstractButton> disabling_;
    QHash<QScrollArea*, QPoint> scrolled_;
    // Busy buttons whose focus waits on their row, with the row.
    QHash<QAbstractButton*, QPointer<QWidget>> waiting_;
    // The control to bring into view once laid out, and whether that is on its way.
    QPointer<QWidget> toShow_;
    bool showPending_ = false;
};
