#pragma once

#include "features/reports/report_layout_checks.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A tab's notice in place of its content starts on the page's margin, 24 px in from the tab's
// start edge (the left in English, the right in Arabic), like the content it stands for.
inline void expectNoticeOnThePageMargin(const QWidget* screen) {
    const QWidget* notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("notice")))
            if (w->isVisible()) notice = w;
        return notice != nullptr;
    }, 5000));
    const QImage shown = screen->window()->grab().toImage();
    const QRect tab(screen->mapTo(screen->window(), QPoint(0, 0)), screen->size());
    const auto [left, right] = report_checks::inkRange(shown, notice);
    ASSERT_GE(left, 0) << "the notice shows nothing";
    const int inset = screen->layoutDirection() == Qt::RightToLeft ? tab.right() - right : left - tab.left();
    EXPECT_NEAR(inset, 24, 3) << "ink from " << left << " to " << right << " in a tab from " << tab.left() << " to " << tab.right();
}
