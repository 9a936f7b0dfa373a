#pragma once

#include <QWidget>

#include <functional>

// A row or card of a list that the keyboard reaches in turn: Enter, Space, or a click runs its
// action. Focus shows as a primary border over a faint primary background; hovering shows a
// fainter one. The border is always reserved, so nothing shifts when focus arrives. A row without
// an action is only a place the keyboard rests on: it shows the focus, but no hover, and leaves
// Enter and Space to what stands around it.
class KeyboardRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBorderWidth = 2;

    // `child` becomes the row's content; with `autofocus` the row takes the focus when first shown.
    KeyboardRow(QWidget* child, std::function<void()> onActivate, bool autofocus, QWidget* parent);

    bool isHovered() const { return hovered_; }

protected:
    // A row that draws its content itself: it holds no child and no layout.
    KeyboardRow(std::function<void()> onActivate, bool autofocus, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<void()> onActivate_;
    bool autofocus_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool shownOnce_ = false;
};
