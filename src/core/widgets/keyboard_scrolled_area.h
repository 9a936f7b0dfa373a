#pragma once

#include <QMargins>
#include <QScrollArea>

// A scroll area of text alone, which the keyboard scrolls by itself: a Tab stop that shows the
// focus by the theme's ring, in a border it keeps transparent at rest, so nothing moves as the
// focus comes and goes. The arrow keys, Page Up and Down, Home and End move its view.
class KeyboardScrolledArea : public QScrollArea {
public:
    // The ring's width on every side of the area, and the room it keeps from the content.
    static constexpr int kRingWidth = 2;
    static constexpr int kRoom = 4;

    explicit KeyboardScrolledArea(QWidget* parent);

    // What stands above or below the area in its layout, laid out within these margins, starts and
    // ends where the area's content does: the ring then lies outside the column they share.
    static QMargins besideRing() { return {kRingWidth + kRoom, 0, kRingWidth + kRoom, 0}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
