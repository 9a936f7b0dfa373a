#pragma once

#include "core/theme/app_theme.h"
#include "features/reports/report_layout_checks.h"

#include <QLabel>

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

// A notice that says `text` where a part of a screen would stand (the part refused to the role,
// nothing to show, a score that cannot be worked out yet) looks like every other notice of these
// screens: one plain wrapped sentence in the secondary text colour, with no box around it, that
// starts on the page's margin like the content it stands for.
inline void expectNoticeLikeEveryOther(const QWidget* screen, const QString& text) {
    // Looked for again after every turn of the loop: the screen may build its parts anew meanwhile,
    // and a notice found before then is gone.
    const auto find = [&]() -> const QLabel* {
        for (const QLabel* label : screen->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return label;
        return nullptr;
    };
    const QLabel* notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = find()) != nullptr; }, 5000)) << text.toStdString();
    EXPECT_TRUE(notice->wordWrap()) << text.toStdString();
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), AppTheme::of(screen).typography().secondary.color) << text.toStdString();
    QTest::qWait(20);
    notice = find();
    ASSERT_NE(notice, nullptr) << text.toStdString();
    const QImage shown = screen->window()->grab().toImage();
    const QRect tab(screen->mapTo(screen->window(), QPoint(0, 0)), screen->size());
    const auto [left, right] = report_checks::inkRange(shown, notice);
    ASSERT_GE(left, 0) << "the notice shows nothing";
    const int inset = screen->layoutDirection() == Qt::RightToLeft ? tab.right() - right : left - tab.left();
    EXPECT_NEAR(inset, 24, 3) << text.toStdString() << ": ink from " << left << " to " << right << " in a tab from " << tab.left() << " to "
                              << tab.right();
}
