#pragma once

#include <QToolButton>

class QPainter;

// A small round button with a cross in the secondary text colour, for closing a tab or a panel.
// Hovered or focused it shows a faint disc; focused, also a ring in the primary colour; disabled,
// a faded cross.
class CloseCrossButton : public QToolButton {
public:
    struct Look {
        int size;           // square, in pixels
        qreal crossInset;   // from each edge to the cross
        qreal crossWidth;   // of the cross's strokes
        bool takesFocus;    // reached by Tab, or only by the mouse
    };

    CloseCrossButton(const Look& look, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCross(QPainter& painter, const QColor& mark) const;

    Look look_;
};
