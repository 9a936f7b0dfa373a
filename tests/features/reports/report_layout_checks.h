#pragma once

#include "core/widgets/figure_text.h"
#include "features/reports/presentation/cell_columns.h"

#include <QCoreApplication>
#include <QLayout>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Checks of what a report shows around its figures: headers and totals standing over and under
// their columns, and no date where the books are shown as they stand. Positions are taken in the window, as the reader sees them.
namespace report_checks {

// The first and last column of pixels a widget covers in its window.
inline std::pair<int, int> xRangeInWindow(const QWidget* widget) {
    const int left = widget->mapTo(widget->window(), QPoint(0, 0)).x();
    return {left, left + widget->width() - 1};
}

// The label of `view` reading exactly `text` that is on screen: a redrawn body may still hold a
// copy on its way out, and a label just drawn is shown on the event loop's next turn.
inline const QLabel* shownLabel(const QWidget* view, const QString& text) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QLabel* found = nullptr;
    // Not there in time: the caller's check says so.
    static_cast<void>(QTest::qWaitFor([&] {
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(view->window()) && !label->visibleRegion().isEmpty()) found = label;
            if (found) return true;
        }
        return false;
    }, 2000));
    return found;
}

// The line (header, row or totals) holding the shown label `text` as one of its cells.
inline const QWidget* lineHolding(const QWidget* view, const QString& text) {
    const QLabel* label = shownLabel(view, text);
    EXPECT_NE(label, nullptr) << "no label reads " << text.toStdString();
    return label ? label->parentWidget() : nullptr;
}

// Each line is named by one of its cells' texts; its cells, in column order, must cover the same
// pixels of the window as the columns of the first line: a cell spanning columns (a totals label)
// covers them from the first one's edge to the last one's, and a line may leave its last columns
// empty. So a header stands over its column and a total under it, exactly, in both directions.
inline void expectCellsStackUp(const QWidget* view, const QStringList& cellOfEachLine, const std::string& where) {
    SCOPED_TRACE(where);
    std::vector<std::vector<std::pair<int, int>>> lines;
    for (const QString& text : cellOfEachLine) {
        const QWidget* line = lineHolding(view, text);
        ASSERT_NE(line, nullptr);
        std::vector<std::pair<int, int>> cells;
        for (const QWidget* cell : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!cell->isHidden()) cells.push_back(xRangeInWindow(cell));
        }
        lines.push_back(cells);
    }
    const std::vector<std::pair<int, int>>& columns = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::size_t column = 0;
        for (const std::pair<int, int>& cell : lines[i]) {
            ASSERT_LT(column, columns.size()) << "the line of " << cellOfEachLine[int(i)].toStdString() << " has more cells than columns";
            // The run of columns from `column` whose joint extent is the cell's, or the one column.
            std::pair<int, int> covered = columns[column];
            std::size_t last = column;
            while (covered != cell && last + 1 < columns.size()) {
                ++last;
                covered = {std::min(covered.first, columns[last].first), std::max(covered.second, columns[last].second)};
            }
            if (covered != cell) covered = columns[column], last = column;
            EXPECT_EQ(cell, covered) << "column " << column << " of the line of " << cellOfEachLine[int(i)].toStdString() << " against that of "
                                     << cellOfEachLine[0].toStdString();
            column = last + 1;
        }
    }
}

// A view that shows the books as they stand: none of its shown texts names a date or says "as of".
inline void expectNoDateShown(const QWidget* view, const QString& today, const std::string& where) {
    SCOPED_TRACE(where);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int shown = 0;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view->window())) continue;
        ++shown;
        EXPECT_FALSE(label->text().contains(today)) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("As of"), Qt::CaseInsensitive)) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("كما في"))) << label->text().toStdString();
    }
    EXPECT_GT(shown, 0) << "the view shows nothing";
}

// The first and last column of `place` in `shown` (a picture of a window) drawn in anything but
// the place's most common colour, its background: where its ink begins and ends.
inline std::pair<int, int> inkRange(const QImage& shown, QRect place) {
    place = place.intersected(shown.rect());
    std::map<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) ++counts[shown.pixel(x, y)];
    if (counts.empty()) return {-1, -1};
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first;
    const auto inked = [&](int x) {
        for (int y = place.top(); y <= place.bottom(); ++y)
            if (qAbs(qGray(shown.pixel(x, y)) - qGray(background)) > 40) return true;
        return false;
    };
    int left = place.left();
    while (left <= place.right() && !inked(left)) ++left;
    int right = place.right();
    while (right >= left && !inked(right)) --right;
    return left > place.right() ? std::pair(-1, -1) : std::pair(left, right);
}

inline std::pair<int, int> inkRange(const QImage& shown, const QWidget* widget) {
    return inkRange(shown, QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
}

// The last column of a table meets the table's edge at the end of the reading direction: the
// right in English, the left in Arabic. Its figures and its header stand at the right of their
// cells in both languages, so in English they end at the edge; in Arabic the widest of them must
// begin at the edge, with no empty strip between the column and the table's side. The edge is
// that of the rows' own cells: a row laid out by shared columns, less its margins.
inline void expectLastColumnMeetsTheEdge(const QWidget* view, const std::string& where) {
    SCOPED_TRACE(where);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool rtl = view->layoutDirection() == Qt::RightToLeft;
    const QImage shown = view->window()->grab().toImage();
    int nearest = -1;
    for (const QWidget* cell : view->findChildren<QWidget*>()) {
        if (!qobject_cast<const FigureText*>(cell) && !qobject_cast<const QLabel*>(cell)) continue;
        const QWidget* row = cell->parentWidget();
        if (!cell->isVisibleTo(view->window()) || cell->visibleRegion().isEmpty() || !row) continue;
        const auto* columns = dynamic_cast<const CellColumnsLayout*>(row->layout());
        if (!columns) continue;
        const QRect inner = columns->contentsRect();
        const QRect cells(row->mapTo(row->window(), inner.topLeft()), inner.size());
        const auto [left, right] = xRangeInWindow(cell);
        // Only the cells of the column at the edge: they reach it.
        if (rtl ? left != cells.left() : right != cells.right()) continue;
        const auto [inkLeft, inkRight] = inkRange(shown, cell);
        if (inkLeft < 0) continue;
        const int gap = rtl ? inkLeft - cells.left() : cells.right() - inkRight;
        if (nearest < 0 || gap < nearest) nearest = gap;
    }
    ASSERT_GE(nearest, 0) << "no cell stands in a column at the table's edge";
    EXPECT_LE(nearest, 3) << "the last column stops " << nearest << " px short of the table's " << (rtl ? "left" : "right") << " edge";
}

// A column of a table laid out as a grid: the shown labels standing in the same place across the
// window as the header `head`. Every amount under it must end where the others end, so amounts of
// different lengths line up by place, and the header must end there too, whatever the direction.
inline void expectColumnEndsUnderItsHeader(const QWidget* view, const QString& head, const std::string& where) {
    SCOPED_TRACE(where + ", under " + head.toStdString());
    const QLabel* header = shownLabel(view, head);
    ASSERT_NE(header, nullptr);
    const QImage shown = view->window()->grab().toImage();
    std::vector<int> ends;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        // Amounts only: a note standing in the column (a field's hint) is no figure of it.
        if (label == header || !label->text().contains(QRegularExpression(QStringLiteral("\\d"))) || !label->isVisibleTo(view->window())) continue;
        if (label->visibleRegion().boundingRect() != label->rect() || xRangeInWindow(label) != xRangeInWindow(header)) continue;
        ends.push_back(inkRange(shown, label).second);
    }
    ASSERT_FALSE(ends.empty()) << "no column found under the header";
    const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
    EXPECT_LE(*high - *low, 1) << "the amounts end from x " << *low << " to " << *high;
    EXPECT_NEAR(inkRange(shown, header).second, *high, 2) << "the header ends elsewhere than its amounts";
}

}  // namespace report_checks
