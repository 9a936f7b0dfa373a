#pragma once

#include <QFrame>

// The box of a card: the surface colour inside a thin border in the outline colour, with the
// card radius of the theme.
class CardBox : public QFrame {
    Q_OBJECT

public:
    explicit CardBox(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
