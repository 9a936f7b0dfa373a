/*
 * Keeps the text of the cells back to back in one string and finds each again by its end offset,
 * while a span per row gives its first cell, cell count and width. Rows are either built in place,
 * with appendToCell, endCell and then endRow, or handed over whole to append and replace, which
 * share spanOf. Columns are recorded only once a row leaves some out; until then a cell's place in
 * its row is its column.
 */
#include "data/reconciliation/statement_rows.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Offsets and cell indexes are stored in 32 bits, so endCell and addCell check this limit before
// narrowing.
constexpr std::uint32_t kMostIndexed = std::numeric_limits<std::uint32_t>::max();

}  // namespace

int StatementRows::Row::size() const { return rows_->rows_[index_].width; }

int StatementRows::Row::cellCount() const { return static_cast<int>(rows_->rows_[index_].cellCount); }

StatementRows::Cell StatementRows::Row::cell(int i) const {
    const RowSpan& span = rows_->rows_[index_];
    const std::size_t at = span.firstCell + static_cast<std::size_t>(i);
    const qsizetype start = rows_->cellStart(at);
    const QStringView text = QStringView(rows_->text_).sliced(start, rows_->cellEnds_[at] - start);
    // A row holding a cell for every column needs no column list: the i-th cell is column i.
    const bool everyColumn = static_cast<std::int32_t>(span.cellCount) == span.width;
    return {everyColumn ? i : rows_->columns_[at], text};
}

QString StatementRows::Row::at(int column) const {
    const RowSpan& span = rows_->rows_[index_];
    if (column < 0 || column >= span.width) return {};
    if (static_cast<std::int32_t>(span.cellCount) == span.width) return cell(column).text.toString();
    // A row with fewer cells than its width has made spanOf start keeping columns, so columns_ is
    // filled here.
    const auto first = rows_->columns_.begin() + span.firstCell;
    const auto last = first + span.cellCount;
    const auto found = std::lower_bound(first, last, column);
    if (found == last || *found != column) return {};
    return cell(static_cast<int>(found - first)).text.toString();
}

void StatementRows::reserve(std::size_t rows, std::size_t cells, qsizetype characters) {
    rows_.reserve(rows);
    cellEnds_.reserve(cells);
    text_.reserve(characters);
}

void StatementRows::appendToCell(QStringView text) {
    // Leading white space of a cell is never kept, so it is never stored.
    if (text_.size() == openCellStart_) {
        qsizetype skip = 0;
        while (skip < text.size() && text[skip].isSpace()) ++skip;
        text = text.sliced(skip);
    }
    text_.append(text);
}

void StatementRows::appendToCell(QChar character) {
    if (text_.size() == openCellStart_ && character.isSpace()) return;
    text_.append(character);
}

void StatementRows::endCell() {
    // Trailing white space can be cut only now, since more text could still have followed it.
    qsizetype end = text_.size();
    while (end > openCellStart_ && text_[end - 1].isSpace()) --end;
    text_.truncate(end);
    if (static_cast<std::size_t>(end) > kMostIndexed || cellEnds_.size() >= kMostIndexed)
        throw std::length_error("a statement larger than four billion characters or cells");
    // With 7 cells before the open row, closing the cell at index 9 gives column 2.
    if (keepsColumns_) columns_.push_back(static_cast<std::int32_t>(cellEnds_.size() - openRowFirstCell_));
    cellEnds_.push_back(static_cast<std::uint32_t>(end));
    openCellStart_ = end;
}

void StatementRows::endRow() {
    const auto count = static_cast<std::uint32_t>(cellEnds_.size() - openRowFirstCell_);
    // Width equals the cell count, which marks the row as having a cell for every column.
    rows_.push_back({static_cast<std::uint32_t>(openRowFirstCell_), count, static_cast<std::int32_t>(count)});
    openRowFirstCell_ = cellEnds_.size();
}

void StatementRows::addCell(int column, QStringView text) {
    text_.append(text);
    if (static_cast<std::size_t>(text_.size()) > kMostIndexed || cellEnds_.size() >= kMostIndexed)
        throw std::length_error("a statement larger than four billion characters or cells");
    if (keepsColumns_) columns_.push_back(column);
    cellEnds_.push_back(static_cast<std::uint32_t>(text_.size()));
    openCellStart_ = text_.size();
}

StatementRows::RowSpan StatementRows::spanOf(const StatementCells& cells) {
    const bool everyColumn = cells.cells().size() == static_cast<std::size_t>(cells.size());
    if (!everyColumn && !keepsColumns_) {
        // The first row that leaves columns out: from here on every cell keeps its column.
        keepsColumns_ = true;
        // Rows so far held every column, so a cell's place is its column; cells that replaced rows
        // left behind keep 0, and no row reads them.
        columns_.assign(cellEnds_.size(), 0);
        for (const RowSpan& span : rows_)
            for (std::uint32_t i = 0; i < span.cellCount; ++i) columns_[span.firstCell + i] = static_cast<std::int32_t>(i);
    }
    RowSpan span{static_cast<std::uint32_t>(cellEnds_.size()), static_cast<std::uint32_t>(cells.cells().size()), cells.size()};
    for (const StatementCells::Cell& cell : cells.cells()) addCell(cell.column, cell.text);
    // The next row built in place must start after these cells.
    openRowFirstCell_ = cellEnds_.size();
    return span;
}

void StatementRows::append(const StatementCells& cells) { rows_.push_back(spanOf(cells)); }

// Only the span changes, so the other rows keep their indexes and cells.
void StatementRows::replace(std::size_t index, const StatementCells& cells) { rows_[index] = spanOf(cells); }
