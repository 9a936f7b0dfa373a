#include "support/test_ui_scope.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Whether `control` stands whole in the view of `area`.
bool wholeInView(const QScrollArea& area, const QWidget* control) {
    const QRect place(control->mapTo(area.viewport(), QPoint(0, 0)), control->size());
    return area.viewport()->rect().contains(place);
}

}  // namespace

// The focus given to a control in the same turn as its column changes (a row made with it, a
// message shown above it) lands where the layout has not yet put the control: once the layouts
// have settled, the control is shown whole in its view all the same.
TEST(FocusKeeper, AControlMovedAsItTakesTheFocusIsShownWhereTheLayoutPutsIt) {
    const struct Case {
        const char* what;
        // Changes the column around `last`, the button at its foot, and gives it the focus.
        std::function<QPushButton*(QVBoxLayout* column, QPushButton* last)> act;
    } cases[] = {
        {"a message shown above the button after it took the focus",
         [](QVBoxLayout* column, QPushButton* last) {
             last->setFocus(Qt::OtherFocusReason);
             auto* message = new QLabel(QStringLiteral("Nothing was restored."), column->parentWidget());
             message->setFixedHeight(160);
             column->insertWidget(0, message);
             return last;
         }},
        {"a button made at the column's foot and given the focus at once",
         [](QVBoxLayout* column, QPushButton*) {
             auto* made = new QPushButton(QStringLiteral("Restore"), column->parentWidget());
             column->addWidget(made);
             made->setFocus(Qt::OtherFocusReason);
             return made;
         }},
    };
    for (const Case& c : cases) {
        TestUiScope window;
        window.resize(320, 240);
        auto* area = new QScrollArea(&window);
        area->setGeometry(0, 0, 320, 240);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QPushButton* last = nullptr;
        for (int i = 0; i < 6; ++i) {
            last = new QPushButton(QStringLiteral("Row %1").arg(i), content);
            last->setFixedHeight(36);
            column->addWidget(last);
        }
        area->setWidget(content);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.what;
        area->ensureWidgetVisible(last, 0, 0);
        QApplication::processEvents();
        ASSERT_TRUE(wholeInView(*area, last)) << c.what;

        QPushButton* focused = c.act(column, last);
        // The layouts settle over a few turns of the event loop, each nested one asking its parent.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        ASSERT_TRUE(focused->hasFocus() && focused->isVisible()) << c.what;
        EXPECT_TRUE(wholeInView(*area, focused))
            << c.what << ": the button stands at " << focused->mapTo(area->viewport(), QPoint(0, 0)).y() << " in a view "
            << area->viewport()->height() << " px high";
    }
}
