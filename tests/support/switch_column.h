#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A list whose rows end in an on/off switch heads that column once, over the switches, and names
// each switch for a screen reader by its flag and its row.
inline void expectSwitchColumnHeaded(QWidget* screen, const QString& heading,
                                     const std::vector<std::pair<QString, QString>>& switchesAndNames) {
    // A list built anew hides its old rows until they are deleted: only the shown ones count.
    const auto shown = [screen]<class W>(const QString& name, W*) -> W* {
        for (W* w : screen->findChildren<W*>(name)) {
            if (w->isVisibleTo(screen)) return w;
        }
        return nullptr;
    };
    // Rows added to a shown list are shown at the next turn of the event loop.
    QWidget* header = nullptr;
    QTest::qWaitFor([&] { return (header = shown(QStringLiteral("activeColumnHeading"), static_cast<QWidget*>(nullptr))) != nullptr; }, 5000);
    ASSERT_NE(header, nullptr);
    auto* label = header->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), heading);
    const QRect headingSpan(label->mapToGlobal(QPoint(0, 0)), label->size());
    for (const auto& [objectName, accessibleName] : switchesAndNames) {
        auto* box = shown(objectName, static_cast<QCheckBox*>(nullptr));
        ASSERT_NE(box, nullptr) << objectName.toStdString();
        EXPECT_EQ(box->accessibleName(), accessibleName);
        const QRect boxSpan(box->mapToGlobal(QPoint(0, 0)), box->size());
        // The heading stands above the switch and over the same stretch of the row.
        EXPECT_LT(headingSpan.bottom(), boxSpan.top()) << objectName.toStdString();
        EXPECT_TRUE(headingSpan.left() <= boxSpan.right() && boxSpan.left() <= headingSpan.right())
            << objectName.toStdString() << ": heading " << headingSpan.left() << ".." << headingSpan.right() << ", switch "
            << boxSpan.left() << ".." << boxSpan.right();
    }
}
