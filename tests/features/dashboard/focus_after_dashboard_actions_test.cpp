#include "core/widgets/confirm_dialog.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "support/focus_after_actions.h"
#include "support/modal_steps.h"

#include <QPushButton>

// The dashboard's actions that ask first, answered from the keyboard. The Export sheet closed and a
// due template's question declined (Esc, or Tab to Cancel and Space) give the keyboard back to the
// button that asked; a posting warning declined gives it back to Post. A template posted leaves
// its tile: the keyboard goes to the next due template's Post, and once none is due to New
// Voucher, the dashboard's own next step.
TEST_P(FocusAfterActionsTest, TheDashboardsQuestionsHandTheKeyboardBackOrOn) {
    run_.context().operatorSession().signIn(owner_);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const TwoLedgers ledgers = addTwoLedgers(scope);
    // Two alike rents due today, named in the user's language: the second, posted after the first,
    // is warned of as a duplicate.
    const bool arabic = GetParam().arabic;
    for (const QString& name : {arabic ? QStringLiteral("إيجار المكتب") : QStringLiteral("Office rent"),
                                arabic ? QStringLiteral("إيجار المتجر") : QStringLiteral("Store rent")}) {
        scope.recurringVouchers().create(RecurrenceFrequency::monthly,
                                         {RecurringVoucherLineInput{.ledgerId = ledgers.rent, .amountMinor = 150000, .currencyId = ledgers.currency},
                                          RecurringVoucherLineInput{.ledgerId = ledgers.cash, .amountMinor = -150000, .currencyId = ledgers.currency}},
                                         name, std::nullopt, QDateTime(QDate(2025, 6, 15), QTime(0, 0)), VoucherType::payment);
    }
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<DashboardScreen>(shell, WorkspaceTabType::dashboard);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->exportButton()->isEnabled(); }, 10000));
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };
    const auto dueTiles = [screen] {
        QList<DueRecurringVoucherTile*> shown;
        for (DueRecurringVoucherTile* tile : screen->findChildren<DueRecurringVoucherTile*>()) {
            if (tile->isVisibleTo(screen)) shown << tile;
        }
        return shown;
    };
    const auto onPostOf = [&](const QList<DueRecurringVoucherTile*>& tiles) {
        return [tiles](QWidget* focus) {
            return std::any_of(tiles.begin(), tiles.end(), [focus](DueRecurringVoucherTile* tile) { return tile->postButton() == focus; });
        };
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return dueTiles().size() == 2; }, 10000));

    ASSERT_TRUE(run_.tabTo(screen->exportButton())) << soFar();
    press(Qt::Key_Space);
    ASSERT_NE(waitForModal("exportSnapshotDialog"), nullptr);
    press(Qt::Key_Escape);
    ASSERT_TRUE(backToWindow(&run_.window()));
    expectFocusAfter(QStringLiteral("Esc on the Export sheet"), named(QStringLiteral("exportSnapshot")));

    // The first tile's question declined both ways: it starts on Post, so Tab reaches Cancel.
    DueRecurringVoucherTile* first = dueTiles().front();
    for (const auto& [action, keys] : {std::pair{"Esc on a due template's question", QList<Qt::Key>{Qt::Key_Escape}},
                                       std::pair{"Tab and Space on the question's Cancel", QList<Qt::Key>{Qt::Key_Tab, Qt::Key_Space}}}) {
        ASSERT_TRUE(run_.tabTo(first->postButton())) << soFar();
        press(Qt::Key_Space);
        ASSERT_NE(waitForModal("confirmTemplatePost"), nullptr) << action;
        for (const Qt::Key key : keys) press(key);
        ASSERT_TRUE(backToWindow(&run_.window())) << action;
        expectFocusAfter(QString::fromLatin1(action), [first](QWidget* focus) { return focus == first->postButton(); });
    }
    run_.shoot(picture(QStringLiteral("dashboard_question_declined")));

    // The first posted: its tile goes, the keyboard to the Post of the one left.
    press(Qt::Key_Space);
    ASSERT_NE(waitForModal("confirmTemplatePost"), nullptr);
    press(Qt::Key_Return);
    ASSERT_TRUE(backToWindow(&run_.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dueTiles().size() == 1; }, 10000));
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Post on a due template, another due"), onPostOf(dueTiles()));
    run_.shoot(picture(QStringLiteral("dashboard_template_posted")));

    // The second asks about the duplicate: declined, then posted anyway.
    DueRecurringVoucherTile* second = dueTiles().front();
    for (const bool postAnyway : {false, true}) {
        ASSERT_TRUE(run_.tabTo(second->postButton())) << soFar();
        press(Qt::Key_Space);
        ASSERT_NE(waitForModal("confirmTemplatePost"), nullptr);
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000));
        auto* warning = waitForModal("postingWarningDialog");
        ASSERT_NE(warning, nullptr);
        if (postAnyway) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return warning->focusWidget() != nullptr; }, 5000));
            if (warning->focusWidget() != static_cast<ConfirmDialog*>(warning)->confirmButton()) press(Qt::Key_Tab);
            press(Qt::Key_Space);
        } else {
            press(Qt::Key_Escape);
        }
        ASSERT_TRUE(backToWindow(&run_.window()));
        if (!postAnyway) {
            expectFocusAfter(QStringLiteral("Esc on the duplicate's warning"), [second](QWidget* focus) { return focus == second->postButton(); });
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return dueTiles().isEmpty(); }, 10000));
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Post on the last due template"), named(QStringLiteral("newVoucher")));
    run_.shoot(picture(QStringLiteral("dashboard_last_template_posted")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
