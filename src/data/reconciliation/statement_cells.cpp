/*
 * Holds a row as cells sorted by column plus a width, and reads a column directly when every cell
 * is present or by binary search when some are left out.
 */
#include "data/reconciliation/statement_cells.h"

#include <algorithm>

StatementCells::StatementCells(const QStringList& cells) : width_(static_cast<int>(cells.size())) {
    cells_.reserve(cells.size());
    for (int column = 0; column < width_; ++column) cells_.push_back({column, cells[column]});
}

StatementCells::StatementCells(std::vector<Cell> cells, int width) : cells_(std::move(cells)), width_(width) {}

QString StatementCells::at(int column) const {
    if (column < 0 || column >= width_) return {};
    // Every cell present (a line of text): the column is the index.
    if (cells_.size() == static_cast<std::size_t>(width_)) return cells_[static_cast<std::size_t>(column)].text;
    // Needs increasing columns: with cells at 0 and 5, asking for 3 lands on 5, so the text is
    // empty.
    const auto found = std::lower_bound(cells_.begin(), cells_.end(), column,
                                        [](const Cell& cell, int wanted) { return cell.column < wanted; });
    return found != cells_.end() && found->column == column ? found->text : QString();
}
