/*
 * Drives the bank reconciliation screen by keyboard against real ledger books and checks what it
 * shows and what reaches the database. A fixture posts five vouchers, and a replaced file picker
 * hands the screen statement bytes. The usual path is to choose the ledger, import, run the
 * matching and then act on the cards, one per statement line in statement order. Matching and
 * posting finish through the event loop, so the tests wait for the screen to be idle before they
 * read it. Two static helpers of the screen are tested without the fixture, and the last tests
 * measure layout and take pictures in two languages.
 */
#include "features/reconciliation/presentation/bank_reconciliation_screen.h"

#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/figure_text.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "features/reconciliation/presentation/match_card.h"
#include "features/reconciliation/presentation/quick_voucher_dialog.h"
#include "features/shell/presentation/app_shell.h"
#include "support/line_marks.h"
#include "support/shows_whole.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <set>

namespace {

// April's statement of the bank account: a customer's transfer one day after its receipt, a cheque
// presented sixteen days after it was written, a supplier paid by direct debit with no voucher yet,
// two receipts banked as one deposit, and the bank's own fee.
const QByteArray kAprilStatement =
    "Date,Description,Amount\n"
    "2025-04-02,Customer Payment,12000.00\n"
    "2025-04-05,CHQ 004521,-3000.00\n"
    "2025-04-08,ACME SUPPLIES,-5000.00\n"
    "2025-04-12,Deposit,1000.00\n"
    "2025-04-30,Bank fee,-25.00\n";

// The owner's books with a bank ledger under a cash-or-bank group and the vouchers the statement
// meets: RCT-0001 (12,000.00 in), cheque 004521 (3,000.00 out), RCT-0002 and RCT-0003 (600.00 and
// 400.00 in) and PAY-0002 (700.00 out), which the bank has not seen.
class BankReconciliationScreenTest : public MastersScreensFixture {
protected:
    BankReconciliationScreenTest() {
        // Every ledger and voucher line below uses this one currency, so its id has to be read
        // before the first ledger is created.
        currency_ = db().currencies().selectOne()->id;
        // Looks a group up by name and takes the first row, so the named group must already be in
        // the books when the constructor runs.
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        const std::int64_t banks = scope().ledgers().createGroup(true, true, QStringLiteral("Bank Accounts"), LedgerNature::asset, group("Assets"));
        bank_ = scope().ledgers().createLedger(currency_, banks, QStringLiteral("Al Rajhi Current"));
        capital_ = scope().ledgers().createLedger(currency_, group("Equity"), QStringLiteral("Capital"));
        supplies_ = scope().ledgers().createLedger(currency_, group("Expenses"), QStringLiteral("Office supplies"));
        sales_ = scope().ledgers().createLedger(currency_, group("Income"), QStringLiteral("Sales"));
        charges_ = scope().ledgers().createLedger(currency_, group("Expenses"), QStringLiteral("Bank charges"));
        // Amounts are in minor units, so 1200000 is 12,000.00. The statement shows this money on 2
        // April, one day after the voucher.
        post(VoucherType::receipt, QStringLiteral("RCT-0001"), QDate(2025, 4, 1), sales_, 1200000);
        // The voucher number is also the cheque number in the statement's description. That shared
        // reference goes with an exact match here although the dates are sixteen days apart.
        post(VoucherType::payment, QStringLiteral("004521"), QDate(2025, 3, 20), supplies_, -300000);
        // 60000 and 40000 minor units add up to the single 1,000.00 deposit of 12 April. Neither
        // receipt equals it alone, so the line can only be settled by both together.
        post(VoucherType::receipt, QStringLiteral("RCT-0002"), QDate(2025, 4, 10), sales_, 60000);
        post(VoucherType::receipt, QStringLiteral("RCT-0003"), QDate(2025, 4, 10), sales_, 40000);
        // No statement line is for 700.00, so this voucher stays on the ledger side and gives the
        // "1 not on the statement" in the summaries.
        post(VoucherType::payment, QStringLiteral("PAY-0002"), QDate(2025, 4, 15), supplies_, -70000);
    }

    // `amount` is what the bank sees: positive money in.
    void post(VoucherType type, const QString& number, const QDate& date, std::int64_t other, std::int64_t amount) {
        // The two lines cancel out: a payment of -300000 puts -300000 on the bank ledger and
        // +300000 on the expense ledger. Callers therefore give only the bank's side, and the sign
        // has to agree with the voucher type they pass.
        scope().vouchers().postVoucher(NewVoucher{
            .voucherType = type, .voucherNumber = number, .voucherDate = QDateTime(date, QTime(9, 0)),
            .lines = {VoucherLineInput{.ledgerId = bank_, .amountMinor = amount, .currencyId = currency_},
                      VoucherLineInput{.ledgerId = other, .amountMinor = -amount, .currencyId = currency_, .lineOrder = 1}},
            .operatorId = owner_});
    }

    // The picker is installed before the screen is returned, so the first press on Import already
    // gets the given bytes instead of opening a system dialog.
    BankReconciliationScreen* openScreen(bool arabic = false, bool dark = false, QByteArray statement = kAprilStatement) {
        auto* screen = open<BankReconciliationScreen>(arabic, dark);
        giveStatement(screen, std::move(statement));
        return screen;
    }
    // The open-file dialog stands in for a choice of a file saved on a Windows share.
    static void giveStatement(BankReconciliationScreen* screen, QByteArray statement) {
        // The bytes are captured by value because the picker runs later, when Import is pressed,
        // and may run more than once. A second call of giveStatement replaces the picker, which is
        // how a test offers another file to the same screen.
        screen->setFilePicker([statement](QWidget*) {
            return std::make_optional(std::make_pair(QStringLiteral("\\\\office\\Statements\\April 2025\\april.csv"), statement));
        });
    }

    // Sends one key to the open modal dialog, or else to the active window, after waiting until it
    // takes keys. The event goes to the window handle, so Qt passes it to whichever widget has the
    // focus, as with a real key. A failed assertion leaves only this helper, so callers check the
    // outcome themselves.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        waitUntilTakingKeys(target);
        QTest::sendKeyEvent(QTest::Click, target->windowHandle(), key, QString(), modifiers);
    }
    // Moves the focus by Tab alone, which also proves that the widget can be reached from the
    // keyboard. The limit of 160 presses ends the loop when the widget never takes the focus, for
    // example because it is disabled, and the result is then false.
    static bool tabTo(QWidget* widget) {
        for (int i = 0; i < 160 && !widget->hasFocus(); ++i) press(Qt::Key_Tab);
        return widget->hasFocus();
    }
    // A null widget gives false, so asking for a button that a card does not offer fails the
    // caller's assertion instead of crashing. True means only that the key was sent: what it
    // starts may still be running, so callers wait afterwards.
    static bool pressOn(QWidget* widget, Qt::Key key = Qt::Key_Space) {
        if (!widget || !tabTo(widget)) return false;
        press(key);
        return true;
    }
    static bool idle(BankReconciliationScreen* screen) {
        return QTest::qWaitFor([screen] { return screen->isIdle(); }, 10000);
    }

    // Chooses the bank ledger, reads the statement file and runs the matching, from the keyboard.
    void loadAndRun(BankReconciliationScreen* screen) {
        // The order matters: without a chosen ledger a run is refused with "Select a ledger
        // first", and the matching needs the statement that the import reads.
        ASSERT_TRUE(tabTo(screen->ledgerBox()));
        // Nothing is chosen at first, so one Down selects the first entry of the list.
        press(Qt::Key_Down);
        ASSERT_EQ(screen->ledgerBox()->currentText(), QStringLiteral("Al Rajhi Current"));
        ASSERT_TRUE(pressOn(screen->importButton()));
        ASSERT_TRUE(idle(screen));
        ASSERT_TRUE(pressOn(screen->runButton()));
        // Being idle is not enough, since the screen is also idle when a run was refused. The
        // result shows that the matching really finished.
        ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->isIdle() && screen->result().has_value(); }, 10000));
    }

    // The first text of a card is its badge. The list follows the card order, so index 1 is the
    // cheque and index 3 the deposit in April's statement.
    static QStringList badges(BankReconciliationScreen* screen) {
        QStringList texts;
        for (MatchCard* card : screen->cards()) texts << card->shownTexts().front();
        return texts;
    }
    // Returns null after five seconds without a modal dialog, having recorded a failure. Callers
    // assert on the pointer before they use it.
    static QDialog* waitForDialog() {
        QDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000));
        return dialog;
    }
    // Once the dialog has gone, the host window is made active again, because press() sends its
    // keys to the active window when no dialog is open. Without this step the next key could find
    // no window to go to.
    bool dialogClosed() {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000)) return false;
        QApplication::setActiveWindow(host_.get());
        return QTest::qWaitForWindowActive(host_.get());
    }

    // The condition is placed in the SQL as written, so it is meant for fixed text from the tests.
    // The default "1" is true for every row and counts all decisions.
    std::int64_t decisions(const char* where = "1") {
        return db().customSelect(QStringLiteral("SELECT COUNT(*) FROM reconciled_bank_lines WHERE ") + QString::fromLatin1(where))
            .front().at(0).integer();
    }
    std::int64_t auditRows(const char* action) {
        return db().customSelect(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = ?"), {QString::fromLatin1(action)})
            .front().at(0).integer();
    }

    // Ids of the rows the constructor creates, kept so that tests can compare stored entries with
    // the right ledger.
    std::int64_t currency_ = 0, bank_ = 0, capital_ = 0, supplies_ = 0, sales_ = 0, charges_ = 0;
};

TEST_F(BankReconciliationScreenTest, LoadsAStatementAcceptsTheSureMatchesUndoesOneAndPostsAPaymentForAnUnmatchedLine) {
    BankReconciliationScreen* screen = openScreen();
    // Only the ledgers under a cash-or-bank group are offered.
    ASSERT_EQ(screen->ledgerBox()->count(), 1);
    EXPECT_FALSE(screen->historyButton()->isEnabled());
    EXPECT_EQ(screen->historyButton()->toolTip(), QStringLiteral("Select a ledger first"));
    EXPECT_EQ(screen->ledgerPaneTexts(), QStringList{QStringLiteral("No statement loaded yet.")});
    shoot(QStringLiteral("bank_reconciliation_empty_en_light"));

    loadAndRun(screen);
    // The picker's path is a network path with backslashes, yet the summary names only its last
    // part.
    EXPECT_EQ(screen->importSummaryTexts(), (QStringList{QStringLiteral("Read 5 transactions from april.csv"),
                                                         QStringLiteral("Columns were read from the file’s header row.")}));
    // Matched are the customer's transfer, the cheque and the split deposit; unmatched are the
    // direct debit and the fee. The third figure counts vouchers, not statement lines: here
    // PAY-0002.
    EXPECT_EQ(screen->summaryText(), QStringLiteral("3 matched · 2 unmatched · 1 not on the statement"));
    // Two, not three: the 85% and 100% cards count as high confidence, while the 70% split is left
    // for a person to decide.
    EXPECT_EQ(screen->acceptAllButton()->text(), QStringLiteral("Match all high-confidence (2)"));
    EXPECT_EQ(badges(screen), (QStringList{QStringLiteral("Likely 85%"), QStringLiteral("Exact 100%"), QStringLiteral("No match"),
                                           QStringLiteral("Split 70%"), QStringLiteral("No match")}));
    // The deposit is settled by 600.00 and 400.00. Only the sum speaks for it, so the card must
    // carry a warning along with its two vouchers.
    const QStringList split = screen->cards()[3]->shownTexts();
    EXPECT_TRUE(split.contains(QStringLiteral("One statement line settling 2 vouchers"))) << split.join(u'\n').toStdString();
    EXPECT_TRUE(split.contains(QStringLiteral("Amounts sum, but nothing else corroborates this — check it before accepting.")));
    EXPECT_TRUE(screen->cards()[1]->shownTexts().contains(QStringLiteral("2025-04-05 | Ref 004521")));
    ASSERT_EQ(screen->ledgerPaneTexts().size(), 2);
    EXPECT_TRUE(screen->ledgerPaneTexts()[1].startsWith(QStringLiteral("Voucher PAY-0002 | 2025-04-15 | ")));
    EXPECT_TRUE(screen->ledgerPaneTexts()[1].contains(QStringLiteral("700.00")));
    // Only the unmatched lines offer a voucher; every card offers Flag and Accept.
    for (int i = 0; i < 5; ++i) {
        // The accessor gives null on a card without the button. Indices 2 and 4 are the direct
        // debit and the bank fee.
        EXPECT_EQ(screen->cards()[i]->createVoucherButton() != nullptr, i == 2 || i == 4) << i;
        EXPECT_NE(screen->cards()[i]->acceptButton(), nullptr);
    }
    EXPECT_TRUE(screen->acceptAllButton()->hasFocus()) << "a run leaves the keyboard on accept-all";
    shoot(QStringLiteral("bank_reconciliation_matched_en_light"));

    // The focus is already on accept-all, as just checked, so Space presses it without any
    // tabbing.
    press(Qt::Key_Space);
    // The notice is part of the condition because the screen may still count as idle just after
    // the key, before the accepting has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && !screen->noticeText().isEmpty(); }, 10000));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Accepted 2 matches"));
    EXPECT_EQ(decisions("decision = 'accepted'"), 2);
    EXPECT_EQ(auditRows("reconcile_accept"), 2);
    EXPECT_EQ(badges(screen).mid(0, 2), (QStringList{QStringLiteral("Decided earlier"), QStringLiteral("Decided earlier")}));
    EXPECT_EQ(screen->cards()[0]->shownTexts().back(), QStringLiteral("Reconciled"));
    // Decided lines leave the counts, so of the three matches only the split deposit is left. The
    // vouchers of the accepted lines do not move to "not on the statement".
    EXPECT_EQ(screen->summaryText(), QStringLiteral("1 matched · 2 unmatched · 1 not on the statement"));
    EXPECT_EQ(screen->acceptAllButton()->text(), QStringLiteral("Match all high-confidence (0)"));
    EXPECT_FALSE(screen->acceptAllButton()->isEnabled());

    // Undo the cheque: its decision goes, with an audit row, and the line is matched afresh.
    ASSERT_TRUE(pressOn(screen->cards()[1]->undoButton()));
    // The cards are asked for anew on every poll, because a fresh matching replaces them and a
    // kept pointer would no longer be valid.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && badges(screen)[1] == QStringLiteral("Exact 100%"); }, 10000));
    // Two decisions were stored and one was undone. The customer's transfer stays accepted.
    EXPECT_EQ(decisions(), 1);
    EXPECT_EQ(auditRows("reconcile_undo"), 1);
    EXPECT_EQ(screen->acceptAllButton()->text(), QStringLiteral("Match all high-confidence (1)"));
    EXPECT_NE(screen->cards()[1]->acceptButton(), nullptr);

    // A voucher for the supplier's direct debit: Down picks the account, Enter posts the payment.
    ASSERT_TRUE(pressOn(screen->cards()[2]->createVoucherButton()));
    auto* dialog = qobject_cast<QuickVoucherDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    // The type follows the sign of the statement line: -5000.00 is money out, hence a payment.
    EXPECT_EQ(dialog->voucherType(), VoucherType::payment);
    EXPECT_TRUE(dialog->explanationText().startsWith(QStringLiteral("The bank recorded "))) << dialog->explanationText().toStdString();
    EXPECT_TRUE(dialog->explanationText().contains(QStringLiteral("5,000.00")));
    EXPECT_TRUE(dialog->explanationText().contains(QStringLiteral(" on 2025-04-08 that the ledger has no voucher for.")));
    EXPECT_EQ(dialog->narrationField()->text(), QStringLiteral("ACME SUPPLIES"));
    // Income and expense ledgers only, never the bank or the capital.
    QStringList offered;
    for (int i = 0; i < dialog->accountBox()->count(); ++i) offered << dialog->accountBox()->itemText(i);
    // The accounts come in the order the constructor created them, not by name. The single Down
    // further on therefore picks Office supplies.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Office supplies"), QStringLiteral("Sales"), QStringLiteral("Bank charges")}));
    EXPECT_FALSE(dialog->postButton()->isEnabled()) << "no account chosen yet";
    EXPECT_EQ(dialog->postButton()->text(), QStringLiteral("Post voucher"));
    // The suggested number arrives after the dialog has opened. Reading the field earlier could
    // give an empty text, and the later lookup by number would find nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->hasSuggestedNumber(); }, 5000));
    const QString number = dialog->numberField()->text();
    EXPECT_FALSE(number.isEmpty());
    EXPECT_TRUE(dialog->accountBox()->hasFocus());
    shoot(QStringLiteral("bank_reconciliation_dialog_en_light_host"));
    window_.shoot(QStringLiteral("bank_reconciliation_dialog_en_light"), dialog);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(dialogClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && !screen->noticeText().isEmpty(); }, 10000));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Posted voucher ") + number);

    const auto posted = db().customSelect(QStringLiteral("SELECT id, voucher_type, voucher_date FROM vouchers WHERE voucher_number = ?"), {number});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().at(1).text(), QStringLiteral("payment"));
    // Sorting by amount puts the bank's negative entry first, so the checks below can go by
    // position.
    const auto entries = db().customSelect(
        QStringLiteral("SELECT ledger_id, amount_minor FROM voucher_entries WHERE voucher_id = ? ORDER BY amount_minor"), {posted.front().at(0).integer()});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].at(0).integer(), bank_);
    EXPECT_EQ(entries[0].at(1).integer(), -500000);
    EXPECT_EQ(entries[1].at(0).integer(), supplies_);
    EXPECT_EQ(entries[1].at(1).integer(), 500000);
    // The line now matches the payment just posted, dated on the statement's day.
    EXPECT_EQ(badges(screen)[2], QStringLiteral("Likely 85%"));
    const QStringList matched = screen->cards()[2]->shownTexts();
    EXPECT_TRUE(std::any_of(matched.begin(), matched.end(), [&](const QString& text) {
        return text.startsWith(QStringLiteral("Matched to voucher ") + number + QStringLiteral(" | 2025-04-08 | ")) &&
               text.contains(QStringLiteral("5,000.00"));
    })) << matched.join(u'\n').toStdString();
    // The matches are now the cheque, matched again after the undo, the new payment and the split
    // deposit. The accepted transfer is not counted, and the bank fee is the one line still
    // unmatched.
    EXPECT_EQ(screen->summaryText(), QStringLiteral("3 matched · 1 unmatched · 1 not on the statement"));
    shoot(QStringLiteral("bank_reconciliation_after_voucher_en_light"));
}

// The screen is reached through the shell and its shortcut, signed in as a viewer. The viewer can
// open it, import and run the matching; the refusal comes only when a decision would be stored.
TEST_F(BankReconciliationScreenTest, AViewersAcceptStoresNothingAndTellsThePermissionSentence) {
    const std::int64_t viewer = addViewer();
    session().signIn(viewer);
    window_.show();
    AppShell* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    window_.press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    BankReconciliationScreen* screen = nullptr;
    // The cast gives null while the shell still shows another screen, and the screen must also
    // have loaded before its ledger list can be used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen = qobject_cast<BankReconciliationScreen*>(shell->activeScreen());
        return screen && screen->isLoaded();
    }, 10000));
    giveStatement(screen, kAprilStatement);
    loadAndRun(screen);
    ASSERT_TRUE(pressOn(screen->cards()[0]->acceptButton()));
    const QString sentence = QStringLiteral("Your role (Viewer) does not allow you to reconcile bank statements.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && screen->lastMessage() == sentence; }, 10000))
        << screen->lastMessage().toStdString();
    EXPECT_EQ(AppMessenger::of(screen)->currentText(), sentence);
    // Both counts stay at zero: a refused accept leaves neither a decision nor an audit row saying
    // that one was made.
    EXPECT_EQ(decisions(), 0);
    EXPECT_EQ(auditRows("reconcile_accept"), 0);
    EXPECT_NE(screen->cards()[0]->acceptButton(), nullptr) << "the card offers its actions again";
    window_.shoot(QStringLiteral("bank_reconciliation_viewer_refused_en_light"));

    // Accept-all is refused the same way, and stops at once.
    ASSERT_TRUE(pressOn(screen->acceptAllButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && screen->acceptAllButton()->isVisible(); }, 10000));
    EXPECT_EQ(screen->lastMessage(), sentence);
    EXPECT_EQ(decisions(), 0);
}

TEST_F(BankReconciliationScreenTest, ASecondChargeOfTheSameAmountIsPostedOnlyOnceTheDuplicateWarningIsAcknowledged) {
    BankReconciliationScreen* screen = openScreen(false, false,
                                                  "Date,Description,Amount\n"
                                                  "2025-05-06,Card charge,-5000.00\n"
                                                  "2025-05-06,Card charge,-5000.00\n");
    loadAndRun(screen);
    // Both lines are for 5,000.00 out, and no voucher of the fixture has that amount, so both
    // start unmatched.
    ASSERT_EQ(badges(screen), (QStringList{QStringLiteral("No match"), QStringLiteral("No match")}));
    // Opens the voucher dialog of one card and waits for its suggested number. It uses EXPECT
    // because a lambda that returns a value cannot use ASSERT, so each caller checks the pointer
    // for null.
    const auto quickVoucher = [&](int card) {
        EXPECT_TRUE(pressOn(screen->cards()[card]->createVoucherButton()));
        auto* dialog = qobject_cast<QuickVoucherDialog*>(waitForDialog());
        EXPECT_TRUE(dialog && QTest::qWaitFor([&] { return dialog->hasSuggestedNumber(); }, 5000));
        return dialog;
    };

    // A blank number is refused in the dialog, and Escape leaves without posting.
    QuickVoucherDialog* dialog = quickVoucher(0);
    ASSERT_NE(dialog, nullptr);
    // An account is chosen first, because posting is disabled without one. The number is then the
    // only thing left to refuse.
    press(Qt::Key_Down);
    ASSERT_TRUE(tabTo(dialog->numberField()));
    // Selects the suggested number so that the next character replaces it. That character is sent
    // directly, since press() sends keys without text and would type nothing.
    press(Qt::Key_A, Qt::ControlModifier);
    // A number of spaces only.
    QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
    EXPECT_EQ(dialog->numberField()->text(), QStringLiteral(" "));
    press(Qt::Key_Return);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("A voucher number is required."));
    press(Qt::Key_Escape);
    ASSERT_TRUE(dialogClosed());
    // These are the fixture's own five vouchers, so neither the refused number nor Escape has
    // posted anything. The count goes to 6 and then 7 as the two charges are posted.
    EXPECT_EQ(count(QStringLiteral("vouchers")), 5);

    dialog = quickVoucher(0);
    ASSERT_NE(dialog, nullptr);
    const QString first = dialog->numberField()->text();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(dialogClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && badges(screen)[0] == QStringLiteral("Likely 85%"); }, 10000));
    // One voucher settles one line only. The second line is identical in date, text and amount,
    // yet it stays unmatched because the payment is taken by the first.
    EXPECT_EQ(badges(screen)[1], QStringLiteral("No match"));

    // The twin line looks like the payment just posted: the dialog says so and asks again.
    dialog = quickVoucher(1);
    ASSERT_NE(dialog, nullptr);
    const QString second = dialog->numberField()->text();
    EXPECT_NE(second, first);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The dialog stays open this time, so the wait is for posting to end with a message rather
    // than for the dialog to close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isPosting() && !dialog->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("This looks like voucher ") + first +
                                       QStringLiteral(", posted for the same amount. If it is a second, separate charge, post it anyway."));
    EXPECT_EQ(dialog->postButton()->text(), QStringLiteral("Post anyway"));
    // The first Enter only raised the warning. The voucher is stored by the second Enter, once the
    // button reads "Post anyway".
    EXPECT_EQ(count(QStringLiteral("vouchers")), 6);
    window_.shoot(QStringLiteral("bank_reconciliation_dialog_duplicate_en_light"), dialog);
    press(Qt::Key_Return);
    ASSERT_TRUE(dialogClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && badges(screen)[1] == QStringLiteral("Likely 85%"); }, 10000));
    EXPECT_EQ(count(QStringLiteral("vouchers")), 7);
    // Posting in spite of the warning leaves its own audit row, and the first charge, which raised
    // no warning, added none.
    EXPECT_EQ(auditRows("duplicate_warning_overridden"), 1);
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Posted voucher ") + second);
}

TEST_F(BankReconciliationScreenTest, AFileThatCannotBeUsedIsToldInOneSentenceAndTheStatementBeforeStays) {
    QByteArray skippedRows = "Date,Description,Amount\n";
    // The header is row 1 of the file, so these twelve lines are rows 2 to 13. Their date is no
    // date at all, which gives each row the same reason for being skipped.
    for (int i = 1; i <= 12; ++i) skippedRows += "someday,Row " + QByteArray::number(i) + ",1.00\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString error;
        QStringList summary;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("That file is empty."), {}},
        {"a zip that is no workbook", QByteArray("PK"),
         QStringLiteral("That workbook could not be opened — it may be password-protected or damaged. Save it again as CSV and try that. ("),
         {}},
        {"every row skipped", skippedRows, QStringLiteral("No parseable transaction lines found"), {}},
    };
    BankReconciliationScreen* screen = openScreen();
    // Run without a ledger: the sentence, and nothing is matched.
    ASSERT_TRUE(pressOn(screen->runButton()));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Select a ledger first"));
    EXPECT_FALSE(screen->result().has_value());
    // A good statement is loaded and matched first, so that there is a statement and a result
    // which the files below could disturb.
    loadAndRun(screen);
    // The order of the cases matters: the file of skipped rows comes last, and the summary checked
    // after the loop is the one it leaves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        giveStatement(screen, c.bytes);
        ASSERT_TRUE(pressOn(screen->importButton()));
        ASSERT_TRUE(idle(screen));
        // Only the beginning is compared, because the workbook sentence goes on with details in
        // brackets that the test does not fix.
        EXPECT_TRUE(screen->errorText().startsWith(c.error)) << screen->errorText().toStdString();
    }
    // The file of skipped rows was read: it names the count and the first eight reasons.
    const QStringList summary = screen->importSummaryTexts();
    // One line for the count and eight for the reasons. Rows 10 to 13 are counted among the twelve
    // but not listed.
    ASSERT_EQ(summary.size(), 9) << summary.join(u'\n').toStdString();
    EXPECT_EQ(summary[0], QStringLiteral("12 rows were skipped"));
    EXPECT_EQ(summary[1], QStringLiteral("• row 2: the date could not be read"));
    EXPECT_EQ(summary[8], QStringLiteral("• row 9: the date could not be read"));
    EXPECT_FALSE(screen->result().has_value()) << "reading a new statement clears the result";
    shoot(QStringLiteral("bank_reconciliation_skipped_en_light"));

    // A refused reading leaves the statement before it.
    giveStatement(screen, QByteArray("PK"));
    ASSERT_TRUE(pressOn(screen->importButton()));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(screen->importSummaryTexts().front(), QStringLiteral("12 rows were skipped"));
}

// The file is imported first, so the screen holds five lines from it when one line is pasted. A
// single card after the run shows that the pasted text was used alone.
TEST_F(BankReconciliationScreenTest, PastedTextIsReadInsteadOfTheLoadedFile) {
    BankReconciliationScreen* screen = openScreen();
    ASSERT_TRUE(tabTo(screen->ledgerBox()));
    press(Qt::Key_Down);
    ASSERT_TRUE(pressOn(screen->importButton()));
    ASSERT_TRUE(idle(screen));
    ASSERT_TRUE(tabTo(screen->pasteField()));
    // Each character goes straight to the field as text with an unknown key code, so typing does
    // not depend on a keyboard layout. The pasted line has no header row and is read all the same.
    for (const QChar c : QStringLiteral("2025-04-02, Customer Payment, 12000.00"))
        QTest::sendKeyEvent(QTest::Click, screen->pasteField(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_TRUE(pressOn(screen->runButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && screen->result().has_value(); }, 10000));
    // Pasted text has no file name, so the summary uses the label of the paste field in its place.
    EXPECT_EQ(screen->importSummaryTexts().front(), QStringLiteral("Read 1 transactions from Or paste the statement text"));
    EXPECT_EQ(badges(screen), QStringList{QStringLiteral("Likely 85%")});
    // Of the fixture's five vouchers only RCT-0001 meets the pasted line. The cheque, the two
    // smaller receipts and PAY-0002 make up the four.
    EXPECT_EQ(screen->summaryText(), QStringLiteral("1 matched · 0 unmatched · 4 not on the statement"));
}

// Both separators count on every platform, so a Windows path is cut correctly elsewhere too. A
// backslash inside a Unix file name is therefore treated as a separator, and a path without any
// separator comes back whole.
TEST(BankReconciliationScreenNames, AStatementFileIsNamedByTheLastPartOfItsPathWhicheverTheSeparator) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Users\\owner\\Downloads\\april.csv", "april.csv"},
        {"\\\\office\\Statements\\April 2025\\Al Rajhi.xlsx", "Al Rajhi.xlsx"},
        {"/home/owner/Statements/april.tsv", "april.tsv"},
        {"/home/owner/odd\\name.txt", "name.txt"},
        {"april.csv", "april.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(BankReconciliationScreen::statementFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(BankReconciliationScreenNames, TheLedgersOfferedAreThoseUnderACashOrBankGroupAtAnyDepthElseEveryLedger) {
    // Builds a group with only the fields that matter here. The empty braces zero the others, and
    // a parent of nullopt marks a top-level group.
    const auto group = [](std::int64_t id, std::optional<std::int64_t> parent, bool cashOrBank) {
        LedgerGroup g{};
        g.id = id;
        g.name = QString::number(id);
        g.parentGroupId = parent;
        g.natureType = LedgerNature::asset;
        g.isCashOrBank = cashOrBank;
        return g;
    };
    const auto ledger = [](std::int64_t id, std::int64_t groupId) {
        Ledger l{};
        l.id = id;
        l.name = QStringLiteral("L") + QString::number(id);
        l.groupId = groupId;
        return l;
    };
    const auto ids = [](const std::vector<Ledger>& ledgers) {
        std::vector<std::int64_t> out;
        for (const Ledger& l : ledgers) out.push_back(l.id);
        return out;
    };
    // 1 assets > 2 banks (flagged) > 3 current accounts; 4 an unflagged group under 1.
    const std::vector<LedgerGroup> flagged{group(1, std::nullopt, false), group(2, 1, true), group(3, 2, false), group(4, 1, false)};
    // Ledger 11 sits in group 3, whose parent 2 is flagged, and 13 sits in group 2 itself. Ledgers
    // 10 and 12 reach the top through group 1 without meeting a flag.
    const std::vector<Ledger> ledgers{ledger(10, 1), ledger(11, 3), ledger(12, 4), ledger(13, 2)};
    EXPECT_EQ(ids(BankReconciliationScreen::ledgersToReconcile(ledgers, flagged)), (std::vector<std::int64_t>{11, 13}));
    // The same tree without any flag: instead of an empty list, all ledgers are offered, in the
    // order they were given.
    const std::vector<LedgerGroup> unflagged{group(1, std::nullopt, false), group(2, 1, false), group(3, 2, false), group(4, 1, false)};
    EXPECT_EQ(ids(BankReconciliationScreen::ledgersToReconcile(ledgers, unflagged)), (std::vector<std::int64_t>{10, 11, 12, 13}));
    // A group that names itself as its parent ends the walk instead of looping.
    const std::vector<LedgerGroup> looped{group(1, 1, false)};
    // The walk from group 1 comes back to group 1 and stops. No flag was found, so the rule of
    // offering every ledger applies and 10 is returned.
    EXPECT_EQ(ids(BankReconciliationScreen::ledgersToReconcile({ledger(10, 1)}, looped)), (std::vector<std::int64_t>{10}));
}

// In a narrow window the words before a matched voucher's number give way, by wrapping, and the
// number is read whole on every card, in both languages.
TEST_F(BankReconciliationScreenTest, InANarrowWindowEveryMatchedVoucherNumberIsReadWhole) {
    for (const bool arabic : {false, true}) {
        const char* look = arabic ? "ar" : "en";
        BankReconciliationScreen* screen = openScreen(arabic);
        loadAndRun(screen);
        // The window is narrowed after the matching, so cards that are already laid out have to
        // wrap again.
        host_->resize(760, 780);
        QStringList numbers;
        for (MatchCard* card : screen->cards()) {
            // A card can hold several candidates, so the split deposit gives two numbers, RCT-0002
            // and RCT-0003.
            for (const LedgerCandidate& candidate : card->match().candidates) numbers << candidate.voucherNumber;
        }
        ASSERT_TRUE(numbers.contains(QStringLiteral("004521"))) << look;
        // Collects the labels anew at each call by the words they start with, which differ by
        // language.
        const auto matchedLabels = [&] {
            std::vector<QLabel*> labels;
            for (MatchCard* card : screen->cards()) {
                for (QLabel* label : card->findChildren<QLabel*>()) {
                    if (label->text().startsWith(arabic ? QStringLiteral("مطابَقة بالمستند ") : QStringLiteral("Matched to voucher "))) labels.push_back(label);
                }
            }
            return labels;
        };
        // One label is expected for each candidate. This also keeps the checks below from passing
        // on an empty list, for which all_of is true.
        ASSERT_EQ(matchedLabels().size(), std::size_t(numbers.size())) << look;
        const auto allWhole = [&] {
            const std::vector<QLabel*> labels = matchedLabels();
            return std::all_of(labels.begin(), labels.end(), [](const QLabel* label) { return bool(drawsWholeText(label)); });
        };
        // The result is not used: the wait only gives the layout time to settle, and the loop
        // after it reports each label that is still cut off.
        QTest::qWaitFor(allWhole, 2000);
        for (const QLabel* label : matchedLabels()) EXPECT_TRUE(drawsWholeText(label)) << look;
    }
}

// The link before each matched voucher on the cards, and the question before each voucher the
// statement does not hold, are marks at the size of the program's others, level with the first
// line of the words they stand by: every one in sight is checked.
void expectMarksLevel(BankReconciliationScreen* screen, const char* look, bool bothInSight) {
    // Gives pending layout and painting a moment before the picture is taken, since the marks are
    // judged from its pixels.
    QTest::qWait(20);
    const QImage picture = screen->window()->grab().toImage();
    const bool arabic = screen->layoutDirection() == Qt::RightToLeft;
    std::set<QString> seen;
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
        // A label partly scrolled out of view has a visible region smaller than itself. It is
        // skipped, because its mark may not be in the picture.
        if (!label->isVisible() || label->visibleRegion().boundingRect() != label->rect()) continue;
        const QString text = label->text();
        const bool matched = text.startsWith(arabic ? QStringLiteral("مطابَقة بالمستند ") : QStringLiteral("Matched to voucher "));
        // The two prefixes cannot be confused: a matched label has "voucher" only after other
        // words, while this one has to start with it.
        const bool unmatched = text.startsWith(arabic ? QStringLiteral("المستند ") : QStringLiteral("Voucher "));
        if (!matched && !unmatched) continue;
        EXPECT_TRUE(markLevelWithFirstLine(picture, label)) << look;
        seen.insert(matched ? QStringLiteral("link") : QStringLiteral("question"));
    }
    // With both kinds required, a picture lacking one of them fails instead of passing unchecked.
    // A narrow window may show only one kind, so there a single mark is enough.
    if (bothInSight) EXPECT_EQ(seen, (std::set<QString>{QStringLiteral("link"), QStringLiteral("question")})) << look << ": both kinds of mark in sight";
    else EXPECT_FALSE(seen.empty()) << look << ": no mark in sight";
}

// Run Reconciliation is busy while it matches, and then answers the next Enter as the first: each
// press matches the statement afresh, and the keyboard goes on to accepting the sure matches.
TEST_F(BankReconciliationScreenTest, RunReconciliationAnswersEveryEnter) {
    BankReconciliationScreen* screen = openScreen();
    loadAndRun(screen);
    for (int again = 1; again <= 2; ++again) {
        ASSERT_FALSE(screen->cards().isEmpty());
        // QPointer turns null when the card is destroyed. That tells a fresh matching from the old
        // cards still standing there, which would look the same because the statement has not
        // changed.
        const QPointer<MatchCard> before = screen->cards().front();
        ASSERT_TRUE(pressOn(screen->runButton(), Qt::Key_Return)) << "press " << again;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !before && screen->isIdle() && !screen->cards().isEmpty(); }, 10000))
            << "press " << again << " matched nothing afresh";
        // The focus has its own wait, as it may move to accept-all only after the new cards are in
        // place.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->acceptAllButton()->hasFocus(); }, 2000))
            << "press " << again << ": the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
    }
}

// Goes through English and Arabic in light and then in dark. The rounds share one database, so
// what the first one decides is still decided in the other three.
TEST_F(BankReconciliationScreenTest, Screenshots) {
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        BankReconciliationScreen* screen = openScreen(arabic, i >= 2);
        // The toolbar's buttons stand level with the ledger drop-down, not with its caption above it.
        const auto* ledger = screen->findChild<QWidget*>(QStringLiteral("ledger"));
        ASSERT_NE(ledger, nullptr);
        // Gives the vertical middle in window coordinates, so widgets with different parents can
        // be compared. A difference of two pixels is allowed.
        const auto middle = [](const QWidget* w) { return w->mapTo(w->window(), QPoint(0, w->height() / 2)).y(); };
        for (const QPushButton* button : {screen->importButton(), screen->runButton(), screen->historyButton()}) {
            EXPECT_NEAR(middle(button), middle(ledger), 2) << names[i] << ": " << button->text().toStdString();
        }
        shoot(QStringLiteral("bank_reconciliation_start_") + QString::fromLatin1(names[i]));
        loadAndRun(screen);
        // Only the first round decides anything. Later rounds find cards 0 and 4 already decided,
        // and those no longer offer the accept and flag buttons pressed here.
        if (i == 0) {
            // One card in every state: accepted and flagged ones decided earlier beside the tiers.
            ASSERT_TRUE(pressOn(screen->cards()[0]->acceptButton()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && badges(screen)[0] == QStringLiteral("Decided earlier"); }, 10000));
            ASSERT_TRUE(pressOn(screen->cards()[4]->flagButton()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && badges(screen)[4] == QStringLiteral("Decided earlier"); }, 10000));
            EXPECT_EQ(screen->cards()[4]->shownTexts().back(), QStringLiteral("Flagged"));
        }
        // With the transfer accepted and the fee flagged, the cheque and the split deposit are the
        // two matches, the direct debit is the unmatched line and PAY-0002 the voucher not on the
        // statement.
        if (arabic) {
            // The first round accepted one card and flagged another: they are counted in neither.
            EXPECT_EQ(screen->summaryText(), QStringLiteral("2 مطابَقة · 1 غير مطابَقة · 1 غير واردة في الكشف"));
            EXPECT_EQ(screen->runButton()->text(), QStringLiteral("تشغيل المطابقة"));
        }
        ASSERT_TRUE(pressOn(screen->historyButton()));
        // The history is filled in after the button is pressed, so the picture has to wait for its
        // texts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->historyTexts().isEmpty(); }, 10000));
        expectMarksLevel(screen, names[i], true);
        shoot(QStringLiteral("bank_reconciliation_cards_") + QString::fromLatin1(names[i]));
        // Every amount on the cards ends on one vertical line, so amounts line up by place in both
        // languages (a right-aligned figure's text ends at its widget's right edge).
        std::set<int> rightEdges;
        for (MatchCard* card : screen->cards()) {
            for (FigureText* figure : card->findChildren<FigureText*>()) {
                // Asks whether the figure is shown within its card, so figures scrolled out of
                // sight are measured too and hidden ones are left out.
                if (figure->isVisibleTo(card)) rightEdges.insert(figure->mapTo(figure->window(), QPoint(figure->width(), 0)).x());
            }
        }
        ASSERT_FALSE(rightEdges.empty());
        // The set is sorted, so last minus first is the widest gap between any two right edges.
        // One pixel is allowed for rounding.
        EXPECT_LE(*rightEdges.rbegin() - *rightEdges.begin(), 1) << names[i];
        ASSERT_TRUE(pressOn(screen->cards()[2]->createVoucherButton()));
        QDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        QTest::qWait(100);
        window_.shoot(QStringLiteral("bank_reconciliation_dialog_") + QString::fromLatin1(names[i]), dialog);
        // Leaving without posting keeps the direct debit unmatched, so card 2 offers its voucher
        // button again in the next round.
        press(Qt::Key_Escape);
        ASSERT_TRUE(dialogClosed());
        // Wrapping depends on the language and not on the colours, so the narrow pictures are
        // taken in the two light rounds only.
        if (i <= 1) {
            host_->resize(760, 780);
            QTest::qWait(100);
            expectMarksLevel(screen, names[i], false);
            shoot(QStringLiteral("bank_reconciliation_cards_narrow_") + QString::fromLatin1(names[i]));
        }
    }
}

}  // namespace
