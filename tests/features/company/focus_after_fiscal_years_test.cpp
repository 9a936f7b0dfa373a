#include "core/widgets/app_messenger.h"
#include "features/company/presentation/fiscal_years_list.h"
#include "features/company/presentation/year_end_closing_screen.h"
#include "support/focus_after_actions.h"

// A year backed up from the list of the company's years: its rows are read again with their
// buttons disabled while the backup runs, and the keyboard stays on the year's Back up throughout.
TEST_P(FocusAfterActionsTest, AYearBackedUpKeepsTheKeyboardOnItsBackUp) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<YearEndClosingScreen>(shell, WorkspaceTabType::yearEndClosing);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isLoaded() && list->rowTexts().size() == 1; }, 10000));
    const QString backUpName = QStringLiteral("backUp-%1").arg(*run_.context().activeCompany().state().fiscalYearId);
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };

    ASSERT_TRUE(run_.tabTo(list->findChild<QWidget*>(backUpName))) << soFar();
    AppMessenger* messenger = AppMessenger::of(screen);
    ASSERT_NE(messenger, nullptr);
    const QString before = messenger->currentText();
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messenger->currentText() != before && !messenger->currentText().isEmpty(); }, 10000));
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Space on a year's Back up"),
                     [&](QWidget* focus) { return focus->objectName() == backUpName && focus->isVisible() && focus->isEnabled(); });
    run_.shoot(picture(QStringLiteral("year_backed_up")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
