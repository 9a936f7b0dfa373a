#pragma once

#include <QScrollArea>

#include <functional>
#include <unordered_map>
#include <vector>

class KeyboardRow;
class QVBoxLayout;

// The scrolling list of a report whose rows open something: each row a keyboard row, built a
// page at a time as the list is scrolled or the focus moves down, so a year of vouchers costs
// only the rows on screen. Up and Down move between rows, Home and End go to the first and the
// last, Page Up and Page Down move a page; Enter, Space or a click activates the row.
class DrillList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;

    // Makes the content of row `index`; it may carry a "rowText" property for tests.
    using RowFactory = std::function<QWidget*(int index, QWidget* parent)>;
    // What row `index` shows, cheaply, without making it: two rows of one key look alike.
    using RowKey = std::function<QString(int index)>;

    explicit DrillList(QWidget* parent);

    // Replaces the rows. The first time rows arrive, the first row takes the focus when shown.
    // Later, a list that held the focus leaves it on its row where the row is kept, and otherwise
    // gives it to the row at the same place, so a recompute leaves the keyboard where it was. With
    // `rowKey`, a row already built that shows what a new row would show is kept, moved to its new
    // place, instead of being made again: a list read again after each posting then makes only the
    // rows that changed.
    void setRows(int count, RowFactory makeRow, std::function<void(int index)> onActivate, RowKey rowKey = nullptr);

    int rowCount() const { return count_; }
    int builtCount() const { return int(rows_.size()); }
    // The row at `index`, built on the way if it is not yet.
    KeyboardRow* row(int index);
    // The index of the row holding the focus, or -1.
    int focusedIndex() const;
    // The "rowText" of every row built so far, in order.
    QStringList rowTexts() const;

    // At least as wide as the rows need to show their amounts whole.
    QSize minimumSizeHint() const override;

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUpTo(int index);
    void moveFocus(int index);
    void activate(const KeyboardRow* row);

    QWidget* content_;
    QVBoxLayout* layout_;
    std::vector<KeyboardRow*> rows_;
    // The key of each built row, when the rows have keys.
    std::vector<QString> keys_;
    // Rows of the previous set that may be taken again while the new set is built.
    std::unordered_multimap<QString, KeyboardRow*> reusable_;
    int count_ = 0;
    bool hadRows_ = false;
    bool autofocusFirst_ = false;
    RowFactory makeRow_;
    RowKey rowKey_;
    std::function<void(int)> onActivate_;
};
