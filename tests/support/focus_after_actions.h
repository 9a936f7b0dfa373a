#pragma once

// The whole window driven from the keyboard: the fixture each walk of actions shares, so every
// screen's walk checks the focus the same way and runs in the same looks.

#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "support/screen_tour.h"
#include "support/test_app_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

struct FocusLook {
    const char* name;
    bool arabic;
    bool dark;
};

// The whole window driven from the keyboard, as a user who never reaches for the mouse: after each
// action that closes a form, rebuilds a list or changes the page, the next key has a control to go
// to, the one the user goes on with.
class FocusAfterActionsTest : public ::testing::TestWithParam<FocusLook> {
protected:
    void SetUp() override {
        run_.show();
        run_.context().uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        if (GetParam().arabic) run_.context().locale().toggle();
        if ((run_.context().themeMode().mode() == ThemeMode::dark) != GetParam().dark) run_.context().themeMode().toggle();
        // The window's colours pass from one theme to the other for a moment: done.
        QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
        run_.openCompany(QStringLiteral("Acme Trading"));
        acme_ = *run_.context().activeCompany().state().companyId;
        owner_ = run_.context().activeCompany().scope()->operators().createFirstOperator(QStringLiteral("Sara"), kPin);
    }

    QString picture(const QString& state) const {
        return QStringLiteral("focus_after_%1_%2").arg(state, QString::fromLatin1(GetParam().name));
    }
    // Waits for the focus to rest after `action`: on a control `expected` accepts, where given,
    // on some control in any case, and in view, where the user sees it. Records what it found instead.
    void expectFocusAfter(const QString& action, const std::function<bool(QWidget*)>& expected = {}) {
        const auto rests = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (!expected || expected(focus)) && ScreenWalker::standsInView(focus);
        };
        if (QTest::qWaitFor(rests, 5000)) return;
        QWidget* focus = QApplication::focusWidget();
        const QString where = focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName() : QStringLiteral("nothing");
        if (focus && (!expected || expected(focus))) faults_ << action + QStringLiteral(": the focus on ") + where + QStringLiteral(" is out of view");
        else faults_ << action + QStringLiteral(": the focus is on ") + where;
    }
    // Presses `key` on the control that has the focus, through the window as a keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { run_.press(key, modifiers); }

    // Opens a tab of `type` in the signed-in shell and waits for its screen to show what it read.
    template <class Screen>
    Screen* openTab(AppShell* shell, WorkspaceTabType type) {
        run_.context().workspace().openNewTab(workspaceTabLabel(run_.window().localizations(), type), type);
        Screen* screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = qobject_cast<Screen*>(shell->activeScreen())); }, 10000)) return nullptr;
        return settleScreens(run_, &run_.window()) ? screen : nullptr;
    }
    static std::function<bool(QWidget*)> named(const QString& name) {
        return [name](QWidget* focus) { return focus->objectName() == name; };
    }

    OperatorLoginScreen* login() { return run_.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login); }
    CompanySetupScreen* gateway() { return run_.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway); }
    static std::function<bool(QWidget*)> cardOf(std::int64_t companyId) {
        return [companyId](QWidget* focus) { return focus->property("companyId").toLongLong() == companyId; };
    }

    static inline const QString kPin = QStringLiteral("2468");
    TestAppWindow run_;
    std::int64_t acme_ = 0;
    std::int64_t owner_ = 0;
    QStringList faults_;
};

