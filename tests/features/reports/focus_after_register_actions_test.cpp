/*
 * Walks two registers, budgets and fixed assets, by keyboard alone and checks after each action
 * which control holds the focus. The tests are parameterised, and labels and typed names follow
 * the parameter's language. Actions rebuild the rows, so focus is judged by object name, by
 * visibility or by a fresh lookup more than by a remembered pointer. Waiting for the screen to
 * settle comes before a focus check or key press wherever the books have just changed under the
 * budgets. Problems gather in the fixture's fault list, which is printed with failed assertions
 * and must be empty at the end.
 */
#include "core/widgets/choice_box.h"
#include "core/widgets/report_export_toolbar.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "features/reports/presentation/budgets_screen.h"
#include "features/reports/presentation/fixed_assets_screen.h"
#include "support/confirm_by_keys.h"
#include "support/focus_after_actions.h"

namespace {

// Builds a focus test from a name prefix, for controls whose names end in an id the test does not
// know. The screen is captured as a plain pointer, so the returned function must not outlive it.
std::function<bool(QWidget*)> controlIn(QWidget* screen, const QString& prefix) {
    return [screen, prefix](QWidget* focus) { return focus->objectName().startsWith(prefix) && screen->isAncestorOf(focus) && focus->isVisible(); };
}

// Tabs to the shown control named `name` in `screen`, found anew at each step: the rows are
// rebuilt whenever the books change.
bool tabToNamed(TestAppWindow& run, QWidget* screen, const QString& name) {
    // The bound makes an unreachable control end in false and not in an endless loop. Focus is
    // looked at before Tab is pressed, so a control that already has it costs no key.
    for (int i = 0; i < 80; ++i) {
        for (QWidget* control : screen->findChildren<QWidget*>(name)) {
            if (control->hasFocus()) return true;
        }
        run.press(Qt::Key_Tab);
    }
    return false;
}

}  // namespace

// Budgets from the keyboard: targets set, a deletion cancelled and confirmed, the last one deleted
// and the form cancelled, each leaving the keyboard where the user goes on.
TEST_P(FocusAfterActionsTest, BudgetsSetAndDeletedHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* budgets = openTab<BudgetsScreen>(shell, WorkspaceTabType::budgets);
    ASSERT_NE(budgets, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return budgets->isLoaded(); }, 10000));
    // Joins the faults when it is called, so a failed assertion prints those gathered up to that
    // moment.
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };
    AppDatabase& db = run_.context().activeCompany().scope()->database();
    const auto groupNamed = [&](const char* name) {
        // Taking the front row requires that the group exists; the names asked for below are
        // expected in the database already.
        return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    };

    // A target set from the form, beside one already set for another group.
    ASSERT_TRUE(run_.tabTo(budgets->setButton())) << soFar();
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on Set Budget"), named(QStringLiteral("amount")));
    ASSERT_NE(budgets->form(), nullptr);
    // The group the form came up with, which is the one the target typed below will be saved
    // under.
    const std::int64_t chosen = budgets->form()->findChild<ChoiceBox*>(QStringLiteral("group"))->currentData().toLongLong();
    // Picks a group that differs from the form's, so that the two budgets make two rows: Expenses
    // if the form stands on Income, otherwise Income.
    const std::int64_t other = chosen == groupNamed("Income") ? groupNamed("Expenses") : groupNamed("Income");
    // Saved behind the open form, so the list is read again while the user is still in it.
    run_.context().activeCompany().scope()->budgets().setBudget(200000, other, budgets->month(), budgets->year());
    ASSERT_TRUE(QTest::qWaitFor([&] { return budgets->rowTexts().size() == 1; }, 10000));
    // Typed without tabbing again, so the amount field must have kept the focus while the list
    // behind it gained its first row.
    run_.typeText(QStringLiteral("1000"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !budgets->form() && budgets->rowTexts().size() == 2; }, 10000)) << soFar();
    // The books changed: the list is read again once for each watch that saw it, and a key pressed
    // while a later reading replaces the rows would be pressed on one row and released on another.
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Enter on a budget"), controlIn(budgets, QStringLiteral("delete-")));
    run_.shoot(picture(QStringLiteral("budget_set")));

    // The books changed while the keyboard is on an export button: the list read again leaves it
    // there, on the button a second Enter exports with.
    const auto exportButton = [&](QPushButton* (ReportExportToolbar::*button)() const) {
        return [budgets, button](QWidget* focus) {
            for (ReportExportToolbar* toolbar : budgets->findChildren<ReportExportToolbar*>()) {
                if (toolbar->isVisible() && focus == (toolbar->*button)()) return true;
            }
            return false;
        };
    };
    auto* toolbar = budgets->findChild<ReportExportToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(run_.tabTo(toolbar->excelButton())) << soFar();
    // The same group and month get a new amount, 300000 in place of 200000. This changes a row and
    // adds none, as the one row left after the first deletion below confirms.
    run_.context().activeCompany().scope()->budgets().setBudget(300000, other, budgets->month(), budgets->year());
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("The budgets read again"), exportButton(&ReportExportToolbar::excelButton));
    run_.shoot(picture(QStringLiteral("budget_export_kept")));

    // The first row's deletion cancelled, then confirmed.
    QWidget* first = budgets->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^delete-"))).value(0);
    ASSERT_NE(first, nullptr);
    // The name is kept because the button itself may be replaced when the rows are rebuilt; later
    // steps find it by this name.
    const QString firstName = first->objectName();
    ASSERT_TRUE(tabToNamed(run_, budgets, firstName)) << soFar();
    // The answer is arranged before Space opens the dialog, since a modal dialog can hold up the
    // key press that opened it. The returned flag tells when the answer was given.
    auto answered = answerNextConfirm(run_, {Qt::Key_Escape});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << soFar();
    expectFocusAfter(QStringLiteral("Esc on a budget's deletion"), named(firstName));
    // The keyboard is still on the same delete button after Esc, so no tabbing is needed before
    // Space. In the dialog, Tab moves to Delete and Return presses it.
    answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    press(Qt::Key_Space);
    // The flag alone would show that the dialog was answered; the row count shows that the
    // deletion was carried out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && budgets->rowTexts().size() == 1; }, 10000)) << soFar();
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Enter on Delete of a budget"), controlIn(budgets, QStringLiteral("delete-")));
    run_.shoot(picture(QStringLiteral("budget_deleted")));

    // The last one deleted: the keyboard goes to Set Budget.
    answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    // Space lands on the remaining budget's delete button, where the check above found the
    // keyboard.
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && budgets->rowTexts().isEmpty(); }, 10000)) << soFar();
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Enter on Delete of the last budget"), [&](QWidget* focus) { return focus == budgets->setButton(); });

    // The form cancelled.
    ASSERT_TRUE(run_.tabTo(budgets->setButton())) << soFar();
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return budgets->form() != nullptr; }, 10000));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : budgets->form()->findChildren<QPushButton*>()) {
        // The button is found by its label, which depends on the language this run uses.
        if (button->text() == (GetParam().arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"))) cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(run_.tabTo(cancel)) << soFar();
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Cancel on the budget form"), [&](QWidget* focus) { return focus == budgets->setButton(); });
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}

// The fixed-asset register from the keyboard: an asset created, its disposal cancelled and
// confirmed, each leaving the keyboard on the asset's tile.
TEST_P(FocusAfterActionsTest, AFixedAssetCreatedAndDisposedKeepsTheKeyboardOnItsTile) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    AppDatabase& db = run_.context().activeCompany().scope()->database();
    const bool arabic = GetParam().arabic;
    // Ledger names follow the language of the run because they are typed into the form as a user
    // would. Group names further down stay in English, as the database is searched by them.
    const QString equipment = arabic ? QStringLiteral("معدات") : QStringLiteral("Equipment");
    const QString depreciation = arabic ? QStringLiteral("إهلاك") : QStringLiteral("Depreciation");
    const QString accumulated = arabic ? QStringLiteral("مجمع الإهلاك") : QStringLiteral("Accumulated depreciation");
    const std::int64_t currency = db.currencies().selectOne(QStringLiteral("WHERE is_base_currency = 1"))->id;
    const auto group = [&](const char* name) {
        return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    };
    // Accumulated depreciation sits under Assets beside the equipment, and the expense under
    // Expenses. All three are inserted before the screen opens, so the form has them to offer.
    for (const auto& [name, groupName] : {std::pair{equipment, "Assets"}, std::pair{accumulated, "Assets"}, std::pair{depreciation, "Expenses"}}) {
        db.ledgers().insert(LedgersCompanion::insert(name, group(groupName), currency));
    }
    auto* assets = openTab<FixedAssetsScreen>(shell, WorkspaceTabType::fixedAssets);
    ASSERT_NE(assets, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return assets->isLoaded(); }, 10000));
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };

    ASSERT_TRUE(run_.tabTo(assets->newButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Asset"), named(QStringLiteral("name")));
    run_.typeText(arabic ? QStringLiteral("شاحنة") : QStringLiteral("Delivery van"));
    for (const auto& [box, ledger] : {std::pair{"assetLedger", equipment}, std::pair{"expenseLedger", depreciation}, std::pair{"accumulatedLedger", accumulated}}) {
        ASSERT_TRUE(run_.tabTo(assets->form()->findChild<QWidget*>(QLatin1String(box)))) << soFar();
        // Typing the ledger's name is the whole choice: no mouse and no Enter, which in this
        // form's fields could submit it.
        run_.typeText(ledger);
    }
    ASSERT_TRUE(run_.tabTo(assets->form()->findChild<QWidget*>(QStringLiteral("cost")))) << soFar();
    run_.typeText(QStringLiteral("60000"));
    ASSERT_TRUE(run_.tabTo(assets->form()->findChild<QWidget*>(QStringLiteral("life")))) << soFar();
    run_.typeText(QStringLiteral("5"));
    // Return in the last field saves the form, with no need to tab to a button.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !assets->form() && assets->rowTexts().size() == 1; }, 10000)) << soFar();
    // There is one asset, so a history button found by prefix alone must belong to the new tile.
    expectFocusAfter(QStringLiteral("Enter on a new asset"), controlIn(assets, QStringLiteral("history-")));
    run_.shoot(picture(QStringLiteral("asset_created")));

    QWidget* dispose = assets->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^dispose-"))).value(0);
    ASSERT_NE(dispose, nullptr);
    const QString disposeName = dispose->objectName();
    ASSERT_TRUE(tabToNamed(run_, assets, disposeName)) << soFar();
    auto answered = answerNextConfirm(run_, {Qt::Key_Escape});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << soFar();
    expectFocusAfter(QStringLiteral("Esc on an asset's disposal"), named(disposeName));
    answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    press(Qt::Key_Space);
    // The disposed asset keeps its tile but loses its dispose button, so the button the keyboard
    // was on no longer exists and the focus has to move to another one there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && assets->findChildren<QWidget*>(disposeName).isEmpty(); }, 10000)) << soFar();
    expectFocusAfter(QStringLiteral("Enter on Dispose"), controlIn(assets, QStringLiteral("history-")));
    run_.shoot(picture(QStringLiteral("asset_disposed")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
