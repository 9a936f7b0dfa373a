/*
 * Flows items into lines by one routine, `arrange`, that both measures and places them.
 * `heightForWidth` runs it without applying, and `setGeometry` runs it again on the real
 * rectangle, so the height promised and the lines drawn follow the same breaks. A first pass gives
 * each shown item a left-to-right spot and records each line's height; only then can items be
 * aligned or stretched to their line and mirrored for right to left.
 */
#include "core/widgets/wrap_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

WrapLayout::WrapLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) { setContentsMargins(0, 0, 0, 0); }

WrapLayout::~WrapLayout() {
    // The layout owns its items until `takeAt` hands one to the caller.
    for (QLayoutItem* item : items_) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* WrapLayout::itemAt(int index) const { return index >= 0 && index < count() ? items_[size_t(index)] : nullptr; }

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::sizeHint() const {
    // On one line when there is room for it.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize WrapLayout::minimumSize() const {
    QSize size;
    // The largest single minimum is enough, since the items can wrap down to one on a line.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    struct Spot {
        QLayoutItem* item;
        int x, y;
        QSize hint;
    };
    std::vector<Spot> spots;
    std::vector<std::pair<std::size_t, int>> lines;  // one past each line's last spot, and the line's height
    // With even lines, first count the lines the items need, then share the items out evenly.
    std::size_t perLine = items_.size() + 1;
    // Without even lines, `perLine` stays one above the item count, which no line reaches, so
    // width alone breaks lines.
    if (evenLines_) {
        std::size_t shown = 0, lineCount = 1;
        int at = 0;
        for (const QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            ++shown;
            const int width = item->sizeHint().width();
            if (at > 0 && at + width > rect.width()) ++lineCount, at = 0;
            at += width + gap_;
        }
        // Rounds up: four items 100 wide with a gap of 10 in 320 put three on the first line, so
        // two lines are counted and (4 + 2 - 1) / 2 gives 2 on each. The lower bound of 1 covers a
        // layout with nothing shown.
        perLine = std::max<std::size_t>(1, (shown + lineCount - 1) / lineCount);
    }
    int x = 0, y = 0, lineHeight = 0;
    std::size_t onLine = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // With `x > 0`, an item wider than the rectangle stays at the start of its line instead of
        // leaving an empty line before it.
        if (x > 0 && (x + hint.width() > rect.width() || onLine == perLine)) {
            lines.emplace_back(spots.size(), lineHeight);
            x = 0;
            y += lineHeight + gap_;
            lineHeight = 0;
            onLine = 0;
        }
        spots.push_back({item, x, y, hint});
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
        ++onLine;
    }
    if (apply) {
        // The loop closes a line only when the next one starts, so the last is closed here; the
        // search below relies on every spot having a line.
        lines.emplace_back(spots.size(), lineHeight);
        std::size_t line = 0;
        for (std::size_t i = 0; i < spots.size(); ++i) {
            while (i >= lines[line].first) ++line;
            const Spot& spot = spots[i];
            // An item shorter than its line stands at the line's top unless it asks for its bottom
            // (a button beside a captioned field, level with the field rather than its caption).
            const int drop = spot.item->alignment() & Qt::AlignBottom ? lines[line].second - spot.hint.height() : 0;
            // `right()` is the last pixel inside the rectangle, hence the 1: in a rectangle 300
            // wide from 0, a first item 100 wide lands at 299 + 1 - 0 - 100 = 200.
            const int left = rtl ? rect.right() + 1 - spot.x - spot.hint.width() : rect.x() + spot.x;
            QSize size = spot.hint;
            // Stretches to the line's height but not past the item's maximum, and never below its
            // hint.
            if (fillsLineHeight_) size.setHeight(std::max(spot.hint.height(), std::min(lines[line].second, spot.item->maximumSize().height())));
            spot.item->setGeometry(QRect(QPoint(left, rect.y() + spot.y + (fillsLineHeight_ ? 0 : drop)), size));
        }
    }
    return y + lineHeight;
}
