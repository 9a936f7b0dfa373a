#include "core/widgets/confirm_dialog.h"
#include "features/operators/presentation/add_operator_form.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/operators/presentation/operator_row.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "support/focus_after_actions.h"

#include <QComboBox>
#include <QPointer>

namespace {

std::function<bool(QWidget*)> is(QWidget* widget) {
    return [widget](QWidget* focus) { return focus == widget; };
}

}  // namespace

// Operators kept from the keyboard: an operator added takes the keyboard on their new row; a PIN
// dialog or a question, answered or cancelled, gives it back to where it was before it opened; a
// lock and the sign-in that follows each leave it where the user goes on.
TEST_P(FocusAfterActionsTest, OperatorsKeptFromTheKeyboardHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
    press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    ManageOperatorsScreen* screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (screen = qobject_cast<ManageOperatorsScreen*>(shell->activeScreen())) && screen->isLoaded(); }, 10000));
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    // A closed dialog gives the keyboard back to the window, as a window manager does, once the
    // dialog's own window is gone: one still going away may take the keyboard back with it.
    const auto dialogClosed = [&](const QPointer<QDialog>& dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 10000));
        run_.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&run_.window()));
    };
    const auto opened = [&]<class Dialog>(Dialog*) -> Dialog* {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = run_.window().findChild<Dialog*>()) && dialog->isVisible(); }, 10000));
        if (!dialog) return nullptr;
        // Without a window manager nothing activates a new window: the walk does, as one would.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    };

    // Omar added with Enter in the confirmation of his PIN.
    AddOperatorForm* form = screen->addForm();
    ASSERT_TRUE(run_.tabTo(form->nameField()));
    run_.typeText(QStringLiteral("Omar"));
    ASSERT_TRUE(run_.tabTo(form->pinField()));
    run_.typeText(QStringLiteral("1357"));
    press(Qt::Key_Tab);
    run_.typeText(QStringLiteral("1357"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rows().size() == 2 && !form->isBusy(); }, 10000));
    OperatorRow* omar = screen->rows()[1];
    ASSERT_EQ(omar->op().name, QStringLiteral("Omar"));
    expectFocusAfter(QStringLiteral("Enter on a new operator"), is(omar->roleField()));
    run_.shoot(picture(QStringLiteral("operator_added")));

    // Omar's PIN reset: the dialog left with Esc, then saved.
    for (const bool save : {false, true}) {
        ASSERT_TRUE(run_.tabTo(omar->resetPinButton()));
        press(Qt::Key_Return);
        QPointer<QDialog> dialog = opened(static_cast<PinDialog*>(nullptr));
        ASSERT_TRUE(dialog);
        expectFocusAfter(QStringLiteral("Enter on Reset PIN"), named(QStringLiteral("newPin")));
        if (save) {
            run_.typeText(QStringLiteral("8642"));
            press(Qt::Key_Tab);
            run_.typeText(QStringLiteral("8642"));
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_Escape);
        }
        dialogClosed(dialog);
        expectFocusAfter(save ? QStringLiteral("Enter on Save of a new PIN") : QStringLiteral("Esc on a new PIN"), is(omar->resetPinButton()));
    }

    // Omar deactivated: the question cancelled with Esc, then answered with Tab and Enter.
    for (const bool deactivate : {false, true}) {
        ASSERT_TRUE(run_.tabTo(omar->activeButton()));
        press(Qt::Key_Return);
        QPointer<QDialog> question = opened(static_cast<ConfirmDialog*>(nullptr));
        ASSERT_TRUE(question);
        if (deactivate) {
            press(Qt::Key_Tab);
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_Escape);
        }
        dialogClosed(question);
        if (deactivate) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !omar->op().isActive && !omar->isBusy(); }, 10000));
        }
        // The row stays, its button now reading Reactivate.
        expectFocusAfter(deactivate ? QStringLiteral("Deactivate confirmed") : QStringLiteral("Esc on Deactivate"), is(omar->activeButton()));
    }
    run_.shoot(picture(QStringLiteral("operator_deactivated")));

    // Her own PIN changed from the palette: the dialog left with Esc, then saved.
    const QString newPin = QStringLiteral("9753");
    for (const bool save : {false, true}) {
        press(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        run_.typeText(GetParam().arabic ? QStringLiteral("تغيير رقمي السري") : QStringLiteral("change my pin"));
        press(Qt::Key_Return);
        QPointer<QDialog> dialog = opened(static_cast<PinDialog*>(nullptr));
        ASSERT_TRUE(dialog);
        expectFocusAfter(QStringLiteral("Change my PIN chosen"), named(QStringLiteral("currentPin")));
        if (save) {
            run_.typeText(kPin);
            press(Qt::Key_Tab);
            run_.typeText(newPin);
            press(Qt::Key_Tab);
            run_.typeText(newPin);
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_Escape);
        }
        dialogClosed(dialog);
        expectFocusAfter(save ? QStringLiteral("Enter on Save of my PIN") : QStringLiteral("Esc on my PIN"), is(omar->activeButton()));
    }

    // Locked with Ctrl+Alt+U, a wrong PIN, then the right one back into the shell.
    press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    OperatorLoginScreen* names = login();
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->mode() == OperatorLoginScreen::Mode::grid; }, 10000));
    expectFocusAfter(QStringLiteral("Ctrl+Alt+U"), [&](QWidget* focus) { return focus->accessibleName() == QStringLiteral("Sara"); });
    run_.shoot(picture(QStringLiteral("locked")));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->mode() == OperatorLoginScreen::Mode::pin; }, 10000));
    expectFocusAfter(QStringLiteral("Enter on a name"), named(QStringLiteral("pin")));
    run_.typeText(QStringLiteral("0000"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !names->errorText().isEmpty() && names->button(QStringLiteral("logIn"))->isEnabled(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on a wrong PIN"), named(QStringLiteral("pin")));
    run_.typeText(newPin);
    press(Qt::Key_Return);
    shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->activeScreen() != nullptr; }, 10000));
    expectFocusAfter(QStringLiteral("Enter on the right PIN"), [&](QWidget* focus) {
        QWidget* active = shell->activeScreen();
        return focus == active || active->isAncestorOf(focus);
    });
    run_.shoot(picture(QStringLiteral("signed_in_again")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
