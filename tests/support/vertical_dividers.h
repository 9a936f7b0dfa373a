#pragma once

#include <QFrame>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

// The layout, in `layout` or any layout nested in it, that holds `widget` directly.
inline QLayout* layoutHolding(QLayout* layout, QWidget* widget) {
    if (!layout) return nullptr;
    if (layout->indexOf(widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* found = layoutHolding(layout->itemAt(i)->layout(), widget)) return found;
    }
    return nullptr;
}

// Whether every shown vertical divider of `screen` runs the full height of the column before it,
// from its top to its bottom: a divider squeezed to a point is a stray speck between columns.
inline ::testing::AssertionResult dividersRunTheirColumnsHeight(QWidget* screen) {
    int seen = 0;
    for (QFrame* divider : screen->findChildren<QFrame*>()) {
        if (divider->frameShape() != QFrame::VLine || !divider->property("divider").isValid() || !divider->isVisible()) continue;
        ++seen;
        QLayout* layout = layoutHolding(divider->parentWidget()->layout(), divider);
        if (!layout) return ::testing::AssertionFailure() << "a divider outside its parent's layout";
        const int at = layout->indexOf(divider);
        QWidget* column = at > 0 ? layout->itemAt(at - 1)->widget() : nullptr;
        if (!column) return ::testing::AssertionFailure() << "a divider with no column before it";
        if (divider->y() != column->y() || divider->height() != column->height()) {
            return ::testing::AssertionFailure() << "a divider at y=" << divider->y() << ", " << divider->height()
                                                 << " px high, beside a column at y=" << column->y() << ", " << column->height()
                                                 << " px high";
        }
    }
    if (seen == 0) return ::testing::AssertionFailure() << "no vertical divider shown";
    return ::testing::AssertionSuccess();
}
