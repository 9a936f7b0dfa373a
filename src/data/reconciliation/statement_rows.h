#pragma once

#include "data/reconciliation/statement_cells.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of one statement with every cell's text in one shared buffer. A statement of millions
// of short rows then costs its characters and a few bytes a cell, not an object and an allocation
// for every row and every cell. Rows are named by their index, in statement order.
class StatementRows {
public:
    struct Cell {
        int column = 0;
        QStringView text;  // valid until the rows change
    };

    class Row {
    public:
        // One past the last column the row reaches.
        int size() const;
        // How many cells the row holds; a workbook row may hold fewer than its size.
        int cellCount() const;
        // The row's i-th cell, in column order.
        Cell cell(int i) const;
        // The text at a column: empty for a column without a cell or past the end.
        QString at(int column) const;

    private:
        friend class StatementRows;
        Row(const StatementRows* rows, std::size_t index) : rows_(rows), index_(index) {}
        const StatementRows* rows_;
        std::size_t index_;
    };

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    Row operator[](std::size_t index) const { return Row(this, index); }

    // Room for this many rows, cells and characters, so that growing never holds two copies.
    void reserve(std::size_t rows, std::size_t cells, qsizetype characters);

    // A row built in place, cell by cell: text goes into the open cell, which `endCell` closes
    // trimmed of white space at both ends, as the next column.
    void appendToCell(QStringView text);
    void appendToCell(QChar character);
    void endCell();
    // Whether the cell being built holds nothing yet (white space counts as nothing).
    bool isOpenCellEmpty() const { return text_.size() == openCellStart_; }
    void endRow();

    void append(const StatementCells& cells);
    // Puts `cells` in the place of row `index`; its old cells stay unused in the buffer.
    void replace(std::size_t index, const StatementCells& cells);

private:
    struct RowSpan {
        std::uint32_t firstCell = 0;
        std::uint32_t cellCount = 0;
        std::int32_t width = 0;
    };

    qsizetype cellStart(std::size_t cell) const { return cell == 0 ? 0 : cellEnds_[cell - 1]; }
    void addCell(int column, QStringView text);
    RowSpan spanOf(const StatementCells& cells);

    QString text_;
    std::vector<std::uint32_t> cellEnds_;  // where each cell ends in text_; it starts where the one before ends
    std::vector<std::int32_t> columns_;  // each cell's column, once a row leaves columns out
    bool keepsColumns_ = false;
    std::vector<RowSpan> rows_;
    qsizetype openCellStart_ = 0;
    std::size_t openRowFirstCell_ = 0;
};
