#pragma once

#include <QLayout>

#include <vector>

// Lays its widgets out in reading order on as many lines as the width needs, with the same gap
// between widgets and between lines; right to left in a right-to-left window.
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget* parent, int spacing);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // Each item as tall as the tallest on its line (cards side by side), rather than its own height.
    void setFillsLineHeight(bool fills) { fillsLineHeight_ = fills; }
    // Once the items wrap, as many on each line as on the first (four cards two by two, not three
    // and one alone): for items of one width.
    void setEvenLines(bool even) { evenLines_ = even; }

private:
    // Places the items in `rect` (only measures when `apply` is false) and gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
    bool fillsLineHeight_ = false;
    bool evenLines_ = false;
};
