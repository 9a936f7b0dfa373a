#include "features/reports/presentation/cell_columns.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <numeric>

namespace report_view {

namespace {

// Splits `total` in proportion to each one's weight, to the pixel: the rounding of
// each share is carried to the next, so the shares add up to exactly `total`.
std::vector<int> sharesOf(int total, const std::vector<int>& weights) {
    std::vector<int> shares(weights.size(), 0);
    const long long sum = std::accumulate(weights.begin(), weights.end(), 0LL);
    if (sum <= 0 || total <= 0) return shares;
    long long before = 0;
    int given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        before += weights[i];
        const int upTo = int(total * before / sum);
        shares[i] = upTo - given;
        given = upTo;
    }
    return shares;
}

}  // namespace

CellColumns::CellColumns(int spacing) : spacing_(spacing) {}

void CellColumns::declare(int index, int stretch, int fixedWidth) {
    if (index >= count()) columns_.resize(std::size_t(index) + 1);
    Column& column = columns_[std::size_t(index)];
    if (column.isDeclared) return;
    column.isDeclared = true;
    column.stretch = stretch;
    column.fixedWidth = fixedWidth;
}

void CellColumns::attach(CellColumnsLayout* row) { rows_.insert(row); }

void CellColumns::detach(CellColumnsLayout* row) {
    rows_.erase(row);
    // The widest amount may have gone with the row.
    remeasureLater();
}

void CellColumns::remeasureLater() { isMeasured_ = false; }

bool CellColumns::widen(const ColumnCell& cell) {
    if (cell.span != 1 || !cell.item->widget() || cell.first >= count()) return false;
    Column& column = columns_[std::size_t(cell.first)];
    int& widest = cell.isReadWhole ? column.widestWhole : column.widestText;
    // The item keeps the widget's size hint until the widget says it changed: a figure's takes
    // drawing its riyal sign, too dear to ask each time a long list lays out again.
    const int width = cell.item->sizeHint().width();
    if (width <= widest) return false;
    widest = width;
    return true;
}

void CellColumns::measure() {
    const std::vector<Column> before = columns_;
    for (Column& column : columns_) column.widestWhole = column.widestText = 0;
    for (const CellColumnsLayout* row : rows_) {
        if (row->isTakenAway()) continue;
        for (const ColumnCell& cell : row->cells_) widen(cell);
    }
    isMeasured_ = true;
    const auto sameWidths = [](const Column& a, const Column& b) { return a.widestWhole == b.widestWhole && a.widestText == b.widestText; };
    if (!std::equal(before.begin(), before.end(), columns_.begin(), columns_.end(), sameWidths)) relayOutAll();
}

void CellColumns::fold(const CellColumnsLayout* row) {
    // Unmeasured columns measure every row anyway before they are placed.
    if (!isMeasured_) return;
    bool grew = false;
    for (const ColumnCell& cell : row->cells_) grew = widen(cell) || grew;
    if (grew) relayOutAll();
}

void CellColumns::relayOutAll() {
    // Every row lays out again by the new widths, so the columns stay one above the other; the
    // rows' own cells are as they were, so they are not measured again.
    for (CellColumnsLayout* row : rows_) {
        row->QLayout::invalidate();
        if (QWidget* widget = row->parentWidget()) widget->updateGeometry();
    }
}

int CellColumns::spacingTotal() const { return columns_.empty() ? 0 : spacing_ * (count() - 1); }

int CellColumns::preferredOf(const Column& column) const {
    if (column.fixedWidth > 0) return std::max(column.fixedWidth, column.widestWhole);
    return column.widestWhole;
}

std::vector<CellColumns::Place> CellColumns::place(int width) {
    if (!isMeasured_) measure();
    const std::size_t n = columns_.size();
    std::vector<int> widths(n, 0);
    const auto shares = [](const Column& c) { return c.fixedWidth == 0 && c.stretch > 0; };
    int wanted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Column& column = columns_[i];
        widths[i] = shares(column) ? std::max(column.widestWhole, column.widestText) : preferredOf(column);
        wanted += widths[i];
    }
    const int available = width - spacingTotal();
    if (available >= wanted) {
        // The sharing columns share what the others leave by stretch; one that would get less than
        // its widest whole cell keeps that, and the others share the rest.
        std::vector<bool> sharing(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            sharing[i] = shares(columns_[i]);
            if (sharing[i]) widths[i] = columns_[i].widestWhole;
        }
        for (bool settled = false; !settled;) {
            int pool = available;
            std::vector<int> weights(n, 0);
            for (std::size_t i = 0; i < n; ++i) {
                if (sharing[i]) weights[i] = columns_[i].stretch;
                else pool -= widths[i];
            }
            const std::vector<int> given = sharesOf(pool, weights);
            settled = true;
            for (std::size_t i = 0; i < n; ++i) {
                if (!sharing[i] || given[i] >= columns_[i].widestWhole) continue;
                sharing[i] = false;
                settled = false;
            }
            if (!settled) continue;
            for (std::size_t i = 0; i < n; ++i) {
                if (sharing[i]) widths[i] = given[i];
            }
        }
    } else {
        // Short of room, columns give way in turn: first the room figure columns keep beyond their
        // widest amount, then the sharing text columns, then the fixed ones, down to nothing.
        // Amounts are never made narrower.
        const std::function<bool(const Column&)> turns[] = {
            [&](const Column& c) { return !shares(c) && c.widestWhole > 0; },
            [&](const Column& c) { return shares(c); },
            [&](const Column& c) { return !shares(c) && c.widestWhole == 0; },
        };
        int deficit = wanted - available;
        for (const auto& givesWay : turns) {
            if (deficit <= 0) break;
            std::vector<int> slack(n, 0);
            for (std::size_t i = 0; i < n; ++i) {
                if (givesWay(columns_[i])) slack[i] = std::max(0, widths[i] - columns_[i].widestWhole);
            }
            const int taken = std::min(deficit, std::accumulate(slack.begin(), slack.end(), 0));
            const std::vector<int> cuts = sharesOf(taken, slack);
            for (std::size_t i = 0; i < n; ++i) widths[i] -= cuts[i];
            deficit -= taken;
        }
    }
    std::vector<Place> places;
    places.reserve(n);
    int x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        places.push_back({x, widths[i]});
        x += widths[i] + spacing_;
    }
    return places;
}

int CellColumns::minimumWidth() {
    if (!isMeasured_) measure();
    int width = spacingTotal();
    for (const Column& column : columns_) width += column.widestWhole;
    return width;
}

int CellColumns::preferredWidth() {
    if (!isMeasured_) measure();
    int width = spacingTotal();
    for (const Column& column : columns_) width += preferredOf(column);
    return width;
}

}  // namespace report_view

CellColumnsLayout::CellColumnsLayout(QWidget* row, std::shared_ptr<report_view::CellColumns> columns)
    : QLayout(row), columns_(std::move(columns)) {
    columns_->attach(this);
}

CellColumnsLayout::~CellColumnsLayout() {
    columns_->detach(this);
    for (const Cell& cell : cells_) delete cell.item;
}

void CellColumnsLayout::addCell(QWidget* cell, int span, bool isReadWhole) {
    addChildWidget(cell);
    cells_.push_back({new QWidgetItemV2(cell), nextColumn_, span, isReadWhole});
    nextColumn_ += span;
    invalidate();
}

void CellColumnsLayout::skipColumn() { ++nextColumn_; }

void CellColumnsLayout::addItem(QLayoutItem* item) {
    cells_.push_back({item, nextColumn_, 1, false});
    ++nextColumn_;
}

QLayoutItem* CellColumnsLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? cells_[std::size_t(index)].item : nullptr;
}

QLayoutItem* CellColumnsLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = cells_[std::size_t(index)].item;
    cells_.erase(cells_.begin() + index);
    columns_->remeasureLater();
    return item;
}

int CellColumnsLayout::cellsHeight() const {
    // Asked for by every layout around the row on each pass; kept until the row changes.
    if (cellsHeight_ >= 0) return cellsHeight_;
    int& height = cellsHeight_;
    height = 0;
    for (const Cell& cell : cells_) {
        if (cell.item->isEmpty()) continue;
        height = std::max(height, cell.item->sizeHint().height());
    }
    return height;
}

QSize CellColumnsLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(columns_->preferredWidth() + m.left() + m.right(), cellsHeight() + m.top() + m.bottom());
}

QSize CellColumnsLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(columns_->minimumWidth() + m.left() + m.right(), cellsHeight() + m.top() + m.bottom());
}

void CellColumnsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // A new row's cells join the columns' widths as it is first laid out, at the cost of that row
    // alone: a list built page by page does not measure every row again for each new one.
    if (!isPlaced_) {
        isPlaced_ = true;
        columns_->fold(this);
    }
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    const std::vector<report_view::CellColumns::Place> places = columns_->place(inner.width());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    for (const Cell& cell : cells_) {
        const int last = cell.first + cell.span - 1;
        if (last >= int(places.size())) continue;
        const int x = places[std::size_t(cell.first)].x;
        const int right = places[std::size_t(last)].x + places[std::size_t(last)].width;
        const QRect logical(inner.x() + x, inner.y(), right - x, inner.height());
        cell.item->setGeometry(QStyle::visualRect(direction, inner, logical));
    }
}

void CellColumnsLayout::invalidate() {
    // A row already laid out changed (a new font, a new amount): its cells join the widths again
    // when it is next laid out. Columns only widen here; they narrow when rows go.
    isPlaced_ = false;
    cellsHeight_ = -1;
    QLayout::invalidate();
}

bool CellColumnsLayout::isTakenAway() const {
    // The row itself (a header or totals line taken down) or the list row holding it; a hidden
    // page of a stack around the list does not count, its rows come back with it.
    const QWidget* widget = parentWidget();
    for (int level = 0; widget && level < 2; ++level, widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden)) return true;
    }
    return false;
}
