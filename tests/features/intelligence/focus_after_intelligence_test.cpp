#include "features/intelligence/presentation/command_centre_cards.h"
#include "features/intelligence/presentation/command_centre_screen.h"
#include "support/focus_after_actions.h"

// A headline's "How this was calculated" dialog, closed with Enter or Esc, hands the keyboard back
// to the button that opened it, so the next Tab goes on to the next card.
TEST_P(FocusAfterActionsTest, AHeadlinesDialogClosedHandsTheKeyboardBackToItsButton) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* centre = openTab<CommandCentreScreen>(shell, WorkspaceTabType::commandCentre);
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre->isLoaded() && centre->metricCards().size() > 1; }, 10000));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QPushButton* opener = centre->metricCards()[key == Qt::Key_Return ? 0 : 1]->detailButton();
        ASSERT_TRUE(run_.tabTo(opener));
        press(Qt::Key_Space);
        MetricDetailDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<MetricDetailDialog*>(QApplication::activeModalWidget())); }, 5000));
        expectFocusAfter(QStringLiteral("the dialog opened"), [dialog](QWidget* focus) { return focus == dialog->closeButton(); });
        press(key);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        // With no window manager the closed dialog hands activation to nobody: given back, as a desktop does.
        run_.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&run_.window()));
        expectFocusAfter(QStringLiteral("%1 on the dialog").arg(key == Qt::Key_Return ? "Enter" : "Esc"),
                         [opener](QWidget* focus) { return focus == opener; });
    }
    run_.shoot(picture(QStringLiteral("headline_dialog_closed")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
