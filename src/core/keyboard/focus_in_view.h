#pragma once

#include <QObject>

class QWidget;

// Whatever takes the keyboard focus is scrolled into view in every scroll area around it, however
// the focus came (Tab from outside the area, Shift+Tab, a screen's own setFocus): a focused control
// the user cannot see would take their keys unseen. A control already in view is left where it
// stands; one larger than its view is shown where it is partly seen already.
class KeepsFocusInView : public QObject {
public:
    // Watches the focus of the whole application for as long as `owner` lives.
    static void install(QObject* owner);

    // Scrolls each scroll area around `control` so that it stands whole in the area's view, or
    // fills the view where it is larger.
    static void bringIntoView(QWidget* control);

private:
    explicit KeepsFocusInView(QObject* owner);
};
