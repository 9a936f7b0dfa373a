#pragma once

#include <QComboBox>

// A drop-down in the look of the theme: its chosen text starts at the leading edge in either
// direction (the styled drop-down of the toolkit would keep it on the left in right-to-left
// layouts), and a chevron in the secondary text colour marks the trailing edge.
class ChoiceBox : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent);

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;
    void paintEvent(QPaintEvent* event) override;
};
