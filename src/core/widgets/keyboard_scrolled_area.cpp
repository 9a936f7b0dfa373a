#include "core/widgets/keyboard_scrolled_area.h"

#include <QKeyEvent>
#include <QScrollBar>

KeyboardScrolledArea::KeyboardScrolledArea(QWidget* parent) : QScrollArea(parent) {
    // The theme's sheet draws the ring, kRingWidth wide, around an area marked so.
    setProperty("keyboardScrolled", true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setViewportMargins(kRoom, kRoom, kRoom, kRoom);
}

void KeyboardScrolledArea::keyPressEvent(QKeyEvent* event) {
    // The arrows and the page keys are the scroll area's own; the ends are added here.
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
        return;
    }
    QScrollArea::keyPressEvent(event);
}
