/*
 * Checks where the keyboard goes after vouchers are posted, warned about or held, after held ones
 * are decided, and after recurring templates are switched or posted. The tests set up ledgers,
 * thresholds and templates through the company scope and then act on the real screens with keys,
 * apart from one mouse click where a button takes no Tab stop. Where a dialog comes up, the order
 * is fixed: wait for the modal, answer it, wait until the main window is back, and only then check
 * the focus. Typing goes to whichever widget has the focus, so several waits exist just to make
 * sure that it has arrived before the next text.
 */
#include "core/widgets/confirm_dialog.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/approval_repository.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/voucher_repository.h"
#include "features/organization/presentation/approvals_screen.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "features/vouchers/presentation/recurring_vouchers_screen.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/focus_after_actions.h"
#include "support/modal_steps.h"

#include <QCheckBox>
#include <QDialog>

// A voucher posted from the keyboard, posted past a warning, held for approval, or a warning
// declined: the keyboard goes on where the user does, on the fresh form's first line or back where
// it was typing; a line taken away leaves it on the line beside it.
TEST_P(FocusAfterActionsTest, AVoucherPostedHeldOrWarnedHandsTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const TwoLedgers ledgers = addTwoLedgers(scope);
    press(Qt::Key_F5);
    VoucherEntryScreen* screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen = qobject_cast<VoucherEntryScreen*>(shell->activeScreen());
        // The number has to be filled in before the test replaces it, as one arriving later could
        // overwrite the test's own. The focus is part of the wait because `typeLines` starts
        // typing without moving to a field first.
        return screen && screen->isLoaded() && !screen->numberField()->text().isEmpty() && screen->ledgerField(0)->hasFocus();
    }, 10000));
    const auto firstLine = [&](QWidget* focus) { return focus == screen->ledgerField(0); };
    // Types into the focused ledger field, then takes a suggestion with Down and Enter. The short
    // wait lets the event loop run, so that the field can react to the text before Down arrives.
    const auto choose = [&](const QString& query) {
        run_.typeText(query);
        QTest::qWait(20);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    };
    // From the first line's ledger: rent debited, cash credited, the focus on the credit's amount.
    const auto typeLines = [&](const QString& amount) {
        // Needs the focus on the first ledger field. The checks in between prove that each Enter
        // moved on to the next field; without them a missed step would put an amount into a ledger
        // field.
        choose(QStringLiteral("rent"));
        ASSERT_TRUE(screen->amountField(0)->hasFocus());
        run_.typeText(amount);
        press(Qt::Key_Return);
        ASSERT_TRUE(screen->ledgerField(1)->hasFocus());
        choose(QStringLiteral("cash"));
        ASSERT_TRUE(screen->amountField(1)->hasFocus());
        run_.typeText(amount);
    };
    // Returns the result instead of asserting, so that a failure stops the test and not just the
    // lambda. Exactly one row is asked for, so a voucher posted twice fails as well.
    const auto posted = [&](const QString& number) {
        return QTest::qWaitFor([&] {
            return scope.database().customSelect(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = ?"), {number})
                       .front()
                       .at(0)
                       .integer() == 1;
        }, 10000);
    };

    // Ctrl+Enter, and Space on Post reached with Tab.
    typeLines(QStringLiteral("100"));
    // Set directly and not typed, which leaves the focus on the second amount, where Ctrl+Enter is
    // then pressed.
    screen->numberField()->setText(QStringLiteral("P-1"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(posted(QStringLiteral("P-1")));
    expectFocusAfter(QStringLiteral("Ctrl+Enter on a balanced voucher"), firstLine);
    run_.shoot(picture(QStringLiteral("voucher_posted")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));
    // The amount differs from P-1's, 120 against 100, so these are not the same lines again; the
    // warning about that is tested further down.
    typeLines(QStringLiteral("120"));
    screen->numberField()->setText(QStringLiteral("P-2"));
    ASSERT_TRUE(run_.tabTo(screen->postButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(posted(QStringLiteral("P-2")));
    expectFocusAfter(QStringLiteral("Space on Post"), firstLine);

    // The same lines as yesterday's voucher: the warning declined with Esc, then accepted.
    scope.vouchers().postVoucher(NewVoucher{.voucherType = VoucherType::payment,
                                            .voucherNumber = QStringLiteral("P-3"),
                                            .voucherDate = QDateTime(QDate(2025, 6, 14), QTime(0, 0)),
                                            .lines = {VoucherLineInput{.ledgerId = ledgers.rent, .amountMinor = 25000, .currencyId = ledgers.currency},
                                                      VoucherLineInput{.ledgerId = ledgers.cash, .amountMinor = -25000, .currencyId = ledgers.currency}},
                                            .operatorId = owner_});
    // The fresh form has to hold the focus again before `typeLines` sends its first key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));
    // 250 typed is 25000 in minor units, the amount of P-3 on the same two ledgers, which is what
    // brings up the warning.
    typeLines(QStringLiteral("250"));
    screen->numberField()->setText(QStringLiteral("P-4"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(waitForModal("postingWarningDialog"), nullptr);
    press(Qt::Key_Escape);
    ASSERT_TRUE(backToWindow(&run_.window()));
    // Ctrl+Enter was pressed in the second amount, so declining has to lead back there and not to
    // the first line.
    expectFocusAfter(QStringLiteral("Esc on the posting warning"), [&](QWidget* focus) { return focus == screen->amountField(1); });
    // Posts again without typing anything, so it also relies on the declined form having kept its
    // lines and its number.
    press(Qt::Key_Return, Qt::ControlModifier);
    // The cast is unchecked and relies on the object name belonging to a `ConfirmDialog`. A null
    // pointer stays null through it, so the check below still catches a missing dialog.
    auto* warning = static_cast<ConfirmDialog*>(waitForModal("postingWarningDialog"));
    ASSERT_NE(warning, nullptr);
    // Moves to the confirm button explicitly, so the test doesn't depend on which button the
    // warning focuses first.
    ASSERT_TRUE(run_.tabTo(warning->confirmButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(posted(QStringLiteral("P-4")));
    ASSERT_TRUE(backToWindow(&run_.window()));
    expectFocusAfter(QStringLiteral("Post anyway on the posting warning"), firstLine);

    // Held for approval: the notice taken with Enter leaves a fresh form.
    ApprovalRepository(scope.database(), scope.vouchers()).setThreshold(1, BigInt(5000), VoucherType::payment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));
    // 80 typed is 8000 in minor units and so over the threshold of 5000. The threshold is set only
    // now because the earlier vouchers, from 10000 to 25000, would have been held too.
    typeLines(QStringLiteral("80"));
    screen->numberField()->setText(QStringLiteral("P-5"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(waitForModal("submittedForApprovalDialog"), nullptr);
    press(Qt::Key_Return);
    ASSERT_TRUE(backToWindow(&run_.window()));
    expectFocusAfter(QStringLiteral("Enter on the notice of a voucher held for approval"), firstLine);
    run_.shoot(picture(QStringLiteral("voucher_held")));

    // A line taken away with its ✕ (it takes no Tab stop, so the mouse presses it) while the
    // keyboard was in it: the focus stays on the line that takes its place, or the one before it.
    for (int added = 0; added < 2; ++added) {
        // Enter in the last line's amount adds a line and moves to its ledger field. Two rounds
        // take the form from 2 lines to 4.
        screen->amountField(screen->rowCount() - 1)->setFocus();
        press(Qt::Key_Return);
        // The row count is read at each try, so the wait looks at the new last line and not at the
        // one that was last before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(screen->rowCount() - 1)->hasFocus(); }, 5000));
    }
    ASSERT_EQ(screen->rowCount(), 4);
    const auto removeWhileIn = [&](int row, const QString& action, int expectedRow) {
        screen->amountField(row)->setFocus();
        // The focus has to be in the line before it is removed, since that is the case under test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->amountField(row)->hasFocus(); }, 5000));
        // Climbs to the nearest ancestor that holds a remove button. Stopping at the first one
        // matters: a box further up would hold several lines, and its first button could belong to
        // another line.
        QWidget* rowWidget = screen->amountField(row)->parentWidget();
        while (rowWidget && !rowWidget->findChild<QPushButton*>(QStringLiteral("removeRow"))) rowWidget = rowWidget->parentWidget();
        ASSERT_NE(rowWidget, nullptr);
        const int rows = screen->rowCount();
        QTest::mouseClick(rowWidget->findChild<QPushButton*>(QStringLiteral("removeRow")), Qt::LeftButton);
        ASSERT_EQ(screen->rowCount(), rows - 1);
        // The field is looked up after the removal, so `expectedRow` counts among the lines that
        // are left. The same column is expected, the amount, and not just the same line.
        expectFocusAfter(action, [&](QWidget* focus) { return focus == screen->amountField(expectedRow); });
    };
    // Of rows 0 to 3, row 1 goes and the former row 2 takes its index.
    removeWhileIn(1, QStringLiteral("a middle line removed"), 1);
    // Rows 0 to 2 are left. Nothing follows row 2, so the focus has to go to row 1 before it.
    removeWhileIn(2, QStringLiteral("the last line removed"), 1);
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// Approving or rejecting a held voucher from the keyboard takes its card away: the keyboard goes to
// the next card's decision, and to the threshold form once no request is left.
TEST_P(FocusAfterActionsTest, ADecidedRequestHandsTheKeyboardToTheNext) {
    run_.context().operatorSession().signIn(owner_);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const TwoLedgers ledgers = addTwoLedgers(scope);
    // The vouchers are posted as the owner and decided as this manager, so the test needs a second
    // operator.
    const std::int64_t mona = scope.operators().addOperator(
        owner_, GetParam().arabic ? QStringLiteral("منى") : QStringLiteral("Mona"), QStringLiteral("1357"), OperatorRole::manager);
    // Has to be in place before the vouchers are posted, or they would go straight through and
    // leave no requests.
    ApprovalRepository(scope.database(), scope.vouchers()).setThreshold(1, BigInt(5000), VoucherType::payment);
    for (const QString& number : {QStringLiteral("P-1"), QStringLiteral("P-2")}) {
        try {
            // 9000 is over the threshold of 5000, so the call has to throw. Reaching the line
            // after it means that the voucher was posted, and an exception of another type is not
            // caught here and fails the test.
            scope.vouchers().postVoucher(NewVoucher{.voucherType = VoucherType::payment,
                                                    .voucherNumber = number,
                                                    .voucherDate = QDateTime(QDate(2025, 6, 1), QTime(0, 0)),
                                                    .lines = {VoucherLineInput{.ledgerId = ledgers.rent, .amountMinor = 9000, .currencyId = ledgers.currency},
                                                              VoucherLineInput{.ledgerId = ledgers.cash, .amountMinor = -9000, .currencyId = ledgers.currency}},
                                                    .operatorId = owner_});
            FAIL() << "a voucher over the threshold is held";
        } catch (const ApprovalRequiredException&) {
        }
    }
    // From here on the manager is the operator, and the shell is awaited only after this switch.
    run_.context().operatorSession().signIn(mona);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* approvals = openTab<ApprovalsScreen>(shell, WorkspaceTabType::approvals);
    ASSERT_NE(approvals, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return approvals->isLoaded() && approvals->cards().size() == 2; }, 10000));

    // `button` is the object name used to find the button and also ends up in the picture's name;
    // `action` is only the label of the check.
    struct Decision {
        const char* button;
        const char* action;
    };
    // Approving comes first, with two cards present, so another card is left to take the focus.
    // Rejecting then removes the last one and leads into the other branch.
    for (const Decision& decision : {Decision{"approve", "Approve on the first request"}, Decision{"reject", "Reject on the last request"}}) {
        const std::size_t before = approvals->cards().size();
        ASSERT_TRUE(run_.tabTo(approvals->cards().front()->findChild<QPushButton*>(QString::fromLatin1(decision.button))));
        press(Qt::Key_Space);
        ASSERT_NE(waitForModal("approvalCommentDialog"), nullptr);
        // The comment goes to whatever the dialog focuses by itself, so its text field has to have
        // the focus as soon as it opens.
        run_.typeText(QStringLiteral("checked"));
        press(Qt::Key_Return);
        ASSERT_TRUE(backToWindow(&run_.window()));
        // The dialog closes before the list is necessarily up to date, so the card is awaited
        // separately: 2 cards become 1, then 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return approvals->cards().size() == before - 1; }, 10000));
        if (approvals->cards().empty()) {
            expectFocusAfter(QString::fromLatin1(decision.action), [&](QWidget* focus) { return approvals->thresholdForm()->isAncestorOf(focus); });
        } else {
            // Looked up once the decided card is gone, so this is the next card's button. The same
            // decision is expected again: after Approve the focus goes to the next Approve.
            QWidget* next = approvals->cards().front()->findChild<QPushButton*>(QString::fromLatin1(decision.button));
            expectFocusAfter(QString::fromLatin1(decision.action), [next](QWidget* focus) { return focus == next; });
        }
        run_.shoot(picture(QStringLiteral("approval_%1").arg(QString::fromLatin1(decision.button))));
    }
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// A template switched off and on keeps the keyboard on its switch through the list's rebuild; a due
// template posted from its tile hands it to the next due one's Post, and to New Template once
// none is due; a line taken from the form leaves it on the line beside it.
TEST_P(FocusAfterActionsTest, ARecurringTemplatesActionsHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const TwoLedgers ledgers = addTwoLedgers(scope);
    std::vector<std::int64_t> templates;
    for (const auto& [name, amount] : {std::pair{QStringLiteral("Office rent"), 150000}, std::pair{QStringLiteral("Cleaning"), 30000}}) {
        // Names the user typed, in whichever language the screen reads.
        ScreenWalker::rememberTypedText(name);
        // The two lines balance, 150000 against -150000 for the rent. The ids are kept in order of
        // creation, so `front()` is the Office rent template. Both start on 15 June 2025, and the
        // wait for two due templates relies on that day having come.
        templates.push_back(scope.recurringVouchers().create(
            RecurrenceFrequency::monthly,
            {RecurringVoucherLineInput{.ledgerId = ledgers.rent, .amountMinor = amount, .currencyId = ledgers.currency},
             RecurringVoucherLineInput{.ledgerId = ledgers.cash, .amountMinor = -amount, .currencyId = ledgers.currency}},
            name, std::nullopt, QDateTime(QDate(2025, 6, 15), QTime(0, 0)), VoucherType::payment));
    }
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<RecurringVouchersScreen>(shell, WorkspaceTabType::recurringVouchers);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueTemplateIds().size() == 2; }, 10000));

    // The first template's switch, off and on again.
    const QString switchName = QStringLiteral("active-%1").arg(templates.front());
    // The template starts out active, so the first press has to switch it off.
    for (const bool on : {false, true}) {
        ASSERT_TRUE(run_.tabTo(screen->findChild<QCheckBox*>(switchName)));
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto* box = screen->findChild<QCheckBox*>(switchName);
            // Waits for the switch and for the due list together: off leaves 1 due template, on
            // brings back 2. The box is looked up at each try because a rebuild may replace it.
            return box && box->isChecked() == on && screen->dueTemplateIds().size() == (on ? 2u : 1u);
        }, 10000));
        expectFocusAfter(on ? QStringLiteral("Space on a template's switch, on") : QStringLiteral("Space on a template's switch, off"),
                         named(switchName));
    }
    run_.shoot(picture(QStringLiteral("template_switched")));

    // Each due template posted from its tile, the question answered with Enter.
    while (!screen->dueTemplateIds().empty()) {
        // Counted before posting. A pass ends either with one fewer due or with a failed check
        // that leaves the test, so the loop cannot run on forever.
        const std::size_t due = screen->dueTemplateIds().size();
        ASSERT_TRUE(run_.tabTo(screen->findChildren<DueRecurringVoucherTile*>().front()->postButton()));
        press(Qt::Key_Space);
        ASSERT_NE(waitForModal("confirmTemplatePost"), nullptr);
        press(Qt::Key_Return);
        ASSERT_TRUE(backToWindow(&run_.window()));
        // On failure the message names the dialog still open, if there is one, and the number of
        // vouchers. That tells a question left unanswered from a voucher posted without the list
        // following.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueTemplateIds().size() == due - 1; }, 10000))
            << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString() : "no dialog") << " "
            << scope.database().customSelect(QStringLiteral("SELECT COUNT(*) FROM vouchers")).front().at(0).integer();
        // `due` is the count before posting, so 2 means that one tile is left and 1 means that
        // none is.
        if (due > 1) {
            expectFocusAfter(QStringLiteral("Post on a due template, another due"), [&](QWidget* focus) {
                const auto tiles = screen->findChildren<DueRecurringVoucherTile*>();
                // Accepts the Post of whichever tile is left; with two templates that can only be
                // the other one.
                return std::any_of(tiles.begin(), tiles.end(), [focus](DueRecurringVoucherTile* tile) { return tile->postButton() == focus; });
            });
        } else {
            expectFocusAfter(QStringLiteral("Post on the last due template"), [&](QWidget* focus) { return focus == screen->newButton(); });
            run_.shoot(picture(QStringLiteral("template_posted")));
        }
    }

    // The form's third line taken away with its ✕ from the keyboard.
    ASSERT_TRUE(run_.tabTo(screen->newButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->form() != nullptr; }, 5000));
    QWidget* form = screen->form();
    ASSERT_TRUE(run_.tabTo(form->findChild<QPushButton*>(QStringLiteral("addLine"))));
    press(Qt::Key_Space);
    // The remove buttons stand for the lines. The form opens with two, so the third shows that the
    // new line is there and that index 2 below exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChildren<QPushButton*>(QStringLiteral("removeLine")).size() == 3; }, 5000));
    QPushButton* third = form->findChildren<QPushButton*>(QStringLiteral("removeLine")).at(2);
    ASSERT_TRUE(run_.tabTo(third));
    press(Qt::Key_Space);
    // Taken after the key press. Index 1 is the second line whether or not the third is already
    // gone, and the button's parent stands for the whole line, so whichever control in it may hold
    // the focus.
    QWidget* secondLine = form->findChildren<QPushButton*>(QStringLiteral("removeLine")).at(1)->parentWidget();
    expectFocusAfter(QStringLiteral("Space on the last line's remove"), [secondLine](QWidget* focus) { return secondLine->isAncestorOf(focus); });
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
