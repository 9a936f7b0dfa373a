#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The cells of one statement row: texts by 0-based column. A line of text holds every cell up to its
// last; a workbook row holds only the cells that have a value, so a value far to the right costs
// one cell, not the thousands of empty ones before it. A column before the row's end that holds no
// cell reads as empty text, exactly as an empty cell of a text line does.
class StatementCells {
public:
    struct Cell {
        int column = 0;
        QString text;
    };

    StatementCells() = default;
    // Every cell of a line, in column order.
    explicit StatementCells(const QStringList& cells);
    // Cells in increasing column order, each column at most once, all before `width`.
    StatementCells(std::vector<Cell> cells, int width);

    // One past the last column the row reaches.
    int size() const { return width_; }
    // The text at a column: empty for a column without a cell or past the end.
    QString at(int column) const;
    // The cells the row holds, in column order.
    const std::vector<Cell>& cells() const { return cells_; }

private:
    std::vector<Cell> cells_;
    int width_ = 0;
};
