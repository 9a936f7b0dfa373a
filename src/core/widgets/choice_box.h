#pragma once

#include <QComboBox>

// A drop-down in the look of the theme: its chosen text starts at the leading edge in either
// direction (the styled drop-down of the toolkit would keep it on the left in right-to-left
// layouts), and a chevron in the secondary text colour marks the trailing edge.
class ChoiceBox : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent);

    // The entry that stands for no choice ("None"): chosen, it reads in the secondary text colour.
    void setQuietIndex(int index);
    // Whether the entry shown now is that one.
    bool showsQuietEntry() const { return quietIndex_ >= 0 && currentIndex() == quietIndex_; }

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followQuietEntry();

    int quietIndex_ = -1;
};
