#pragma once

#include <QLayout>

#include <memory>
#include <unordered_set>
#include <vector>

class CellColumnsLayout;

namespace report_view {

// A cell of a row laid out by shared columns: it covers `span` columns from `first`.
struct ColumnCell {
    QLayoutItem* item;
    int first;
    int span;
    bool isReadWhole;
};

// The columns that the rows of one list, its header and its totals share, so that a column
// stands at the same x in every one of them whatever each row holds. A column takes a fixed
// width or a share of what is left by its stretch; a cell that must be read whole (an amount, a
// figure column's header) makes its column at least as wide as the widest such cell of any row.
// When the width runs short, the room figure columns keep beyond their widest amount goes first,
// then the text columns give way; amounts themselves are never cut. Columns widen as rows come or
// grow, and narrow again when rows go.
class CellColumns {
public:
    explicit CellColumns(int spacing = 12);

    // The column `index` takes `fixedWidth` when it is set, else a share of the free width by
    // `stretch`. The first word on a column holds: every row of a list says the same.
    void declare(int index, int stretch, int fixedWidth);
    int count() const { return int(columns_.size()); }

    // Where each column starts and how wide it is, left to right, in a row of `width`.
    struct Place {
        int x;
        int width;
    };
    std::vector<Place> place(int width);
    // What all columns and the spacing between them take at the least, and at best.
    int minimumWidth();
    int preferredWidth();

private:
    friend class ::CellColumnsLayout;
    struct Column {
        int stretch = 0;
        int fixedWidth = 0;
        bool isDeclared = false;
        // The widest cell of the column that is read whole, and the widest of its other cells
        // (text that may give way), over every row shown.
        int widestWhole = 0;
        int widestText = 0;
    };

    void attach(CellColumnsLayout* row);
    void detach(CellColumnsLayout* row);
    // Rows went, or lost cells: measure every row again before the next placing.
    void remeasureLater();
    void measure();
    // Widens the cell's column to it; true when it grew.
    bool widen(const ColumnCell& cell);
    // Widens the columns to the cells of a row just laid out for the first time.
    void fold(const CellColumnsLayout* row);
    void relayOutAll();
    int spacingTotal() const;
    int preferredOf(const Column& column) const;

    int spacing_;
    std::vector<Column> columns_;
    std::unordered_set<CellColumnsLayout*> rows_;
    bool isMeasured_ = false;
};

}  // namespace report_view

// The layout of one row laid out by shared columns: each cell spans one or more columns, in the
// order of the layout's direction (the first column at the right in a right-to-left row).
class CellColumnsLayout : public QLayout {
public:
    CellColumnsLayout(QWidget* row, std::shared_ptr<report_view::CellColumns> columns);
    ~CellColumnsLayout() override;

    // Puts `cell` in the next `span` columns; `isReadWhole` cells are never made narrower than they ask.
    void addCell(QWidget* cell, int span, bool isReadWhole);
    // Leaves the next column empty.
    void skipColumn();
    int nextColumn() const { return nextColumn_; }
    const std::shared_ptr<report_view::CellColumns>& columns() const { return columns_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(cells_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    friend class report_view::CellColumns;
    using Cell = report_view::ColumnCell;
    int cellsHeight() const;
    // Whether this row was taken off the screen (a row of a set being replaced).
    bool isTakenAway() const;

    std::shared_ptr<report_view::CellColumns> columns_;
    std::vector<Cell> cells_;
    int nextColumn_ = 0;
    bool isPlaced_ = false;
    mutable int cellsHeight_ = -1;
};
