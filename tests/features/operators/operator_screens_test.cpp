/*
 * Drives the sign-in screen, the operator management screen and the PIN dialogs through a real
 * application window, mostly by key presses, and checks both what the user sees and what the
 * database holds. Tests start from an open company without operators, create the operators they
 * need through the repository, and then wait for the login page or sign an owner in. Many answers
 * arrive after the key press returns, so a step that depends on one polls for a visible or stored
 * result before it goes on. Stored operators are read anew for each check, which keeps a stale
 * screen from passing as a saved change. Lock times follow the window's own clock, which a test
 * moves by hand.
 */
#include "core/preferences/locale_controller.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/add_operator_form.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/operators/presentation/operator_row.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "features/shell/presentation/app_shell.h"
#include "support/test_app_window.h"
#include "support/visual_order.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One sentence covers two refusals: giving the last active owner another role, and deactivating
// them.
const QString kLastOwner =
    QStringLiteral("The last owner cannot be given another role. Make another operator an owner first.");

// The test framework builds a new fixture for each test, so operators, failed attempts and the
// clock never carry over from one test to the next.
class OperatorScreensTest : public ::testing::Test {
protected:
    // The company is opened without an operator. A test that needs the name picker must create one
    // before it calls loginAt, while the first-operator form is what an empty company shows.
    OperatorScreensTest() {
        window_.show();
        window_.openCompany(QStringLiteral("Acme"));
    }

    // Dereferences the active company's scope without a check, so it may be called only while a
    // company is open; the constructor sees to that.
    CompanyScope& scope() { return *window_.context().activeCompany().scope(); }
    const OperatorRepository& operators() { return scope().operators(); }
    OperatorSessionController& session() { return window_.context().operatorSession(); }
    QString notice() { return window_.window().messenger()->currentText(); }
    // Counts by fetching the ids and taking the size of the result. The number has meaning only
    // when compared with an earlier one, to show that a cancelled action left no record.
    int auditRows() {
        return static_cast<int>(scope().database().customSelect(QStringLiteral("SELECT id FROM audit_compliance_log")).size());
    }
    // Returns a copy from a fresh read, so a caller that waits for a change must call it again on
    // each poll. An unknown id fails the test but still returns a default operator, so the checks
    // after it run on empty values.
    Operator stored(std::int64_t id) {
        for (const Operator& op : operators().allOperators()) {
            if (op.id == id) return op;
        }
        ADD_FAILURE() << "no operator " << id;
        return {};
    }

    // Waits for the page first and the mode second, because the login screen can be up before it
    // has settled on a mode. EXPECT is used since ASSERT cannot return from a function that has a
    // result.
    OperatorLoginScreen* loginAt(OperatorLoginScreen::Mode mode) {
        auto* login = window_.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
        EXPECT_TRUE(QTest::qWaitFor([&] { return login->mode() == mode; }));
        return login;
    }
    // Types the PIN into the open panel and waits for the answer.
    QString attempt(OperatorLoginScreen* login, const QString& pin) {
        // An empty result means that the PIN was accepted and the login page has gone; any other
        // result is the refusal shown.
        QLineEdit* field = login->field(QStringLiteral("pin"));
        // A refused PIN stays in the field, so without this the next one could be added to it.
        field->clear();
        typeInto(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
        // Either outcome ends the wait: another page after success, or Log In enabled again after
        // a refusal. The page is tested first so that the login screen is not asked for its button
        // once the window has moved on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_.window().page() != KelvaroApp::Page::login || login->button("logIn")->isEnabled(); }, 10000));
        return window_.window().page() == KelvaroApp::Page::login ? login->errorText() : QString();
    }

    // Signs the owner in and opens operator management with its shortcut.
    ManageOperatorsScreen* manageAs(std::int64_t ownerId) {
        session().signIn(ownerId);
        auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        // The shortcut is held back until the shell knows the role, since access to the screen
        // depends on it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
        window_.press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        ManageOperatorsScreen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The cast gives null while no screen, or one of another type, is active. The variable
            // keeps the value of the last poll, so after a timeout the caller may get null or a
            // screen that is not loaded.
            screen = qobject_cast<ManageOperatorsScreen*>(shell->activeScreen());
            return screen && screen->isLoaded();
        }));
        return screen;
    }
    // Picks a role in a drop-down from the keyboard: the arrow opens the list, Enter takes the choice.
    static void pickRole(QComboBox* box, OperatorRole role) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
        // Looks the role up by its stored value and not by its text, so it works in either
        // language.
        const int target = box->findData(static_cast<int>(role));
        const Qt::Key step = target > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
        // Sends one key for each row between the current entry and the target. From row 2 to row 0
        // the step is Up and i runs 2, 1, so two keys are sent. If the target is already current,
        // none is sent and Enter takes the same entry.
        for (int i = box->view()->currentIndex().row(); i != target; i += step == Qt::Key_Down ? 1 : -1) {
            QTest::keyClick(box->view(), step);
        }
        QTest::keyClick(box->view(), Qt::Key_Return);
    }
    // A stored change can be visible before the row has finished its own work, so the row is
    // waited for separately before it is used again.
    static void waitIdle(OperatorRow* row) { EXPECT_TRUE(QTest::qWaitFor([&] { return !row->isBusy(); }, 10000)); }
    template <class Dialog>
    Dialog* openDialog() {
        Dialog* dialog = nullptr;
        // Searches all descendants of the main window and returns the first dialog of the type. An
        // earlier dialog of the same type must therefore be gone before the next one is opened, or
        // it could be found in its place.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = window_.window().findChild<Dialog*>()) && dialog->isVisible(); }));
        // Without a window manager nothing activates a new window: the test does, as one would.
        if (dialog) {
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
        }
        return dialog;
    }

    TestAppWindow window_;
};

}  // namespace

// With no operators stored, the login page opens on the form for the first one. Each refused entry
// must leave both the database and that mode as they were.
TEST_F(OperatorScreensTest, TheFirstOperatorFormChecksItsFieldsBeforeAnythingIsWritten) {
    OperatorLoginScreen* login = loginAt(OperatorLoginScreen::Mode::createFirst);
    EXPECT_TRUE(login->field("name")->hasFocus());
    struct Case {
        QString name, pin, confirm, error;
    };
    // Each case fails for one reason. A name of spaces counts as empty; two empty PINs match each
    // other, so the missing PIN is what is reported; "246" is confirmed correctly, so only its
    // length of three is wrong.
    const std::vector<Case> cases = {
        {"   ", "2468", "2468", "Name is required"},
        {"Sara", "", "", "PIN is required"},
        {"Sara", "2468", "2469", "PINs do not match"},
        {"Sara", "246", "246", "At least 4 characters."},
    };
    for (const Case& c : cases) {
        for (const char* name : {"name", "newPin", "confirmPin"}) login->field(name)->clear();
        typeInto(login->field("name"), c.name);
        typeInto(login->field("newPin"), c.pin);
        typeInto(login->field("confirmPin"), c.confirm);
        QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
        // Each expected sentence differs from the one before it, so a message left over from the
        // previous case cannot end the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->errorText() == c.error; }, 10000)) << login->errorText().toStdString();
    }
    EXPECT_TRUE(operators().allOperators().empty());
    EXPECT_EQ(login->mode(), OperatorLoginScreen::Mode::createFirst);
}

// The screen offers the form because nobody active is left to pick, while the repository still
// refuses because an operator exists. The two use different conditions, and this test holds them
// apart.
TEST_F(OperatorScreensTest, ACompanyWhoseOperatorsAreAllDeactivatedOffersTheFormButOnlyAnOwnerAdds) {
    operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    // Written straight to the table because the ordinary way refuses to deactivate the last owner.
    // It must come before loginAt, which waits for the mode that follows from it.
    scope().database().customStatement(QStringLiteral("UPDATE operators SET is_active = ?"), {0});
    OperatorLoginScreen* login = loginAt(OperatorLoginScreen::Mode::createFirst);
    typeInto(login->field("name"), "Nora");
    typeInto(login->field("newPin"), "1357");
    typeInto(login->field("confirmPin"), "1357");
    QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(login->errorText(), "An owner adds operators, in Manage Operators.");
    // Still only Sara: Nora was refused before anything was stored.
    EXPECT_EQ(operators().allOperators().size(), 1u);
}

// The lock begins at the fifth wrong PIN and doubles with each further one: 60, 120, then 240
// seconds.
TEST_F(OperatorScreensTest, WrongPinsLockTheOperatorOutAndTheSentenceCountsTheMinutesLeft) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    OperatorLoginScreen* login = loginAt(OperatorLoginScreen::Mode::grid);
    ASSERT_EQ(login->operatorCards().size(), 1);
    EXPECT_TRUE(login->operatorCards()[0]->hasFocus()) << "the picker takes the focus";
    QTest::keyClick(login->operatorCards()[0], Qt::Key_Space);
    ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::pin);
    EXPECT_TRUE(login->field("pin")->hasFocus());

    // The first four are refused without a lock.
    for (int wrong = 1; wrong <= 4; ++wrong) EXPECT_EQ(attempt(login, "0000"), "Incorrect PIN") << wrong;
    const auto lockedFor = [](const QString& minutes) {
        return "Too many wrong PINs. Try again in " + minutes + ", or ask an owner to reset the PIN.";
    };
    EXPECT_EQ(attempt(login, "0000"), lockedFor("1 minute")) << "the fifth wrong PIN locks for 60 seconds";
    EXPECT_EQ(attempt(login, "2468"), lockedFor("1 minute")) << "even the right PIN waits for the lock";
    EXPECT_EQ(login->field("pin")->text(), "2468") << "the field keeps what was typed";
    // The right PIN tried during the lock was not counted: five wrong ones and one refused attempt
    // leave the count at 5.
    EXPECT_EQ(stored(sara).failedPinAttempts, 5);

    // One second past the 60 second lock. The expired lock lets the next attempt be checked, but
    // the count is kept, so a single wrong PIN locks again, for twice as long.
    window_.now_ = window_.now_.addSecs(61);
    EXPECT_EQ(attempt(login, "0000"), lockedFor("2 minutes")) << "the sixth locks for 120 seconds";
    window_.now_ = window_.now_.addSecs(121);
    EXPECT_EQ(attempt(login, "0000"), lockedFor("4 minutes")) << "the seventh locks for 240 seconds";
    window_.now_ = window_.now_.addSecs(241);
    // The result is dropped because the arrival of the shell and the signed-in operator below
    // prove the success.
    attempt(login, "2468");
    window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    EXPECT_EQ(session().operatorId(), sara);
    // A successful sign-in clears the count, so the next wrong PIN starts again from one.
    EXPECT_EQ(stored(sara).failedPinAttempts, 0);
    // An exact match is possible because the clock stands still unless the test moves it.
    EXPECT_EQ(stored(sara).lastLoginAt, window_.now_);
}

// A wrong PIN, sent from the field or from Log In, gives the field back with what was typed
// selected: the next keys type the PIN again, over it.
TEST_F(OperatorScreensTest, AWrongPinGivesTheFieldBackWithTheTypingSelected) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    OperatorLoginScreen* login = loginAt(OperatorLoginScreen::Mode::grid);
    QTest::keyClick(login->operatorCards()[0], Qt::Key_Space);
    ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::pin);
    QLineEdit* pin = login->field(QStringLiteral("pin"));
    QPushButton* logIn = login->button(QStringLiteral("logIn"));
    struct Try {
        const char* look;
        bool fromTheButton;
        QString refusal;
    };
    // Three wrong PINs stay below the five that lock, so each try gets the plain refusal. The last
    // one runs in Arabic and in the dark theme.
    for (const Try& attempt : {Try{"field_en_light", false, "Incorrect PIN"}, Try{"button_en_light", true, "Incorrect PIN"},
                               Try{"button_ar_dark", true, QStringLiteral("رقم سري غير صحيح")}}) {
        SCOPED_TRACE(attempt.look);
        // The switch is made with the PIN panel open, so the focus and the selection from the
        // previous try must outlive it: the next lines type without touching the field first.
        if (QLatin1String(attempt.look) == QLatin1String("button_ar_dark")) {
            window_.context().locale().toggle();
            window_.context().themeMode().toggle();
        }
        ASSERT_TRUE(pin->hasFocus());
        QTest::keyClicks(pin, QStringLiteral("0000"));
        if (attempt.fromTheButton) {
            // Tab goes on only until Log In has the focus, with at most four presses, so the test
            // doesn't depend on how many controls lie between and cannot loop for ever.
            for (int i = 0; i < 4 && !logIn->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(logIn->hasFocus());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->errorText() == attempt.refusal && logIn->isEnabled(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pin->hasFocus(); }, 2000))
            << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
        // This also shows that the typing replaced the earlier selection: had it been added, the
        // second try would hold eight zeros.
        EXPECT_EQ(pin->selectedText(), "0000");
        window_.shoot(QStringLiteral("sign_in_wrong_pin_") + QString::fromLatin1(attempt.look));
    }
    // The next keys replace what was selected.
    QTest::keyClicks(pin, QStringLiteral("2468"));
    // Only the right PIN is accepted, so "00002468" would have been refused here if the selection
    // had been lost.
    QTest::keyClick(pin, Qt::Key_Return);
    window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    EXPECT_EQ(session().operatorId(), sara);
}

// In the Arabic screen the owner's own row reads from the right, a Latin name first and then
// "(أنت)" on its left, as a plain label draws it and as the screen's direction lays it out.
TEST_F(OperatorScreensTest, TheOwnRowReadsFromTheRightInArabicWhateverTheNamesScript) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    ManageOperatorsScreen* screen = manageAs(sara);
    ASSERT_EQ(screen->rows().size(), 1);
    window_.context().locale().toggle();
    OperatorRow* row = nullptr;
    // The row is fetched again on each poll because the change of language may replace it;
    // value(0) gives null instead of failing while the list is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = screen->rows().value(0);
        return row && row->nameText().endsWith(QStringLiteral(" (أنت)"));
    }, 5000));
    const QString shown = row->nameText();
    // U+2066 and U+2069 are the invisible Unicode marks that open and close a left-to-right
    // isolate. They are taken out so that the comparison sees only the letters.
    EXPECT_EQ(QString(shown).remove(QChar(0x2066)).remove(QChar(0x2069)), QStringLiteral("Sara (أنت)"));
    // With the automatic direction the text's first strong letter decides, and letters inside an
    // isolate are passed over. A Latin name in front therefore need not turn the line left to
    // right.
    for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
        EXPECT_TRUE(standsLeftOf(shown, QStringLiteral("أنت"), QStringLiteral("Sara"), row->font(), direction)) << int(direction);
    }
}

// One long walk in which each part builds on the last: Omar is added, made an owner, deactivated
// and reactivated, and what Sara may do changes with him. Moving a part changes the outcome of
// those after it.
TEST_F(OperatorScreensTest, AnOwnerManagesOperatorsFromTheKeyboard) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    ManageOperatorsScreen* screen = manageAs(sara);
    ASSERT_EQ(screen->rows().size(), 1);
    OperatorRow* saraRow = screen->rows()[0];
    EXPECT_EQ(saraRow->nameText(), "Sara (you)");
    EXPECT_TRUE(saraRow->roleField()->hasFocus()) << "opened from the keyboard, the list takes the focus";

    // Adding: Tab runs through the row and then the form; Enter in the confirmation adds.
    AddOperatorForm* form = screen->addForm();
    // Starts from the role field, which has the focus, so the three presses prove the order: Reset
    // PIN, the active button, then the form's name.
    for (QWidget* expected : {static_cast<QWidget*>(saraRow->resetPinButton()), static_cast<QWidget*>(saraRow->activeButton()),
                              static_cast<QWidget*>(form->nameField())}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    typeInto(form->nameField(), "Omar");
    typeInto(form->pinField(), "1357");
    typeInto(form->confirmField(), "7531");
    QTest::keyClick(form->confirmField(), Qt::Key_Return);
    EXPECT_EQ(form->errorText(), "PINs do not match");
    // Only the confirmation is typed again: a refusal leaves the name and the PIN in the form.
    form->confirmField()->clear();
    typeInto(form->confirmField(), "1357");
    form->roleField()->setFocus();
    QTest::keyClick(form->roleField(), Qt::Key_Down);
    EXPECT_EQ(form->roleField()->currentText(), "Manager");
    QTest::keyClick(form->confirmField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rows().size() == 2; }, 10000));
    EXPECT_TRUE(form->errorText().isEmpty());
    EXPECT_EQ(notice(), "Operator added");
    EXPECT_TRUE(form->nameField()->text().isEmpty() && form->pinField()->text().isEmpty());
    // The form returns to its default role, so the next operator doesn't become a manager by
    // accident.
    EXPECT_EQ(form->roleField()->currentText(), "Accountant");
    OperatorRow* omarRow = screen->rows()[1];
    EXPECT_EQ(omarRow->nameText(), "Omar");
    EXPECT_EQ(omarRow->roleField()->currentText(), "Manager");

    // The same name in other letters and spaces is taken.
    typeInto(form->nameField(), "  omar ");
    typeInto(form->pinField(), "1111");
    typeInto(form->confirmField(), "1111");
    QTest::keyClick(form->confirmField(), Qt::Key_Return);
    // The error was empty after the successful add, so any text here belongs to this attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isBusy() && !form->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(form->errorText(), "An operator with this name already exists.");

    // Changing a role.
    pickRole(omarRow->roleField(), OperatorRole::owner);
    // From here there are two active owners, until Omar is deactivated below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(omarRow->op().id).role == OperatorRole::owner; }, 10000));
    waitIdle(omarRow);

    // Resetting a PIN through its dialog.
    omarRow->resetPinButton()->setFocus();
    QTest::keyClick(omarRow->resetPinButton(), Qt::Key_Space);
    auto* pinDialog = openDialog<PinDialog>();
    ASSERT_NE(pinDialog, nullptr);
    EXPECT_EQ(pinDialog->title(), "New PIN for Omar");
    EXPECT_TRUE(pinDialog->field("newPin")->hasFocus());
    // Read before the dialog saves. The test compares hashes only for being different, as the
    // dialog is expected to store a new one.
    const QString hashBefore = stored(omarRow->op().id).pinHash;
    typeInto(pinDialog->field("newPin"), "8642");
    typeInto(pinDialog->field("confirmPin"), "8642");
    QTest::keyClick(pinDialog->field("confirmPin"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == "PIN changed"; }, 10000));
    EXPECT_NE(stored(omarRow->op().id).pinHash, hashBefore);

    // Deactivating asks first; Escape changes nothing.
    const int auditBefore = auditRows();
    omarRow->activeButton()->setFocus();
    QTest::keyClick(omarRow->activeButton(), Qt::Key_Space);
    auto* confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), "Deactivate Omar?");
    EXPECT_TRUE(confirm->titleLabel()->isVisibleTo(confirm)) << "the question is the dialog's bold title";
    EXPECT_EQ(confirm->message(), "They will not be able to sign in. Everything they posted keeps their name.");
    QTest::keyClick(confirm, Qt::Key_Escape);
    // Runs the deletions still queued, so that the closed question is not the one openDialog finds
    // next time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stored(omarRow->op().id).isActive);
    EXPECT_EQ(auditRows(), auditBefore);
    QTest::keyClick(omarRow->activeButton(), Qt::Key_Space);
    confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::keyClick(confirm->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return omarRow->stateText() == "Deactivated: cannot sign in"; }, 10000));
    EXPECT_EQ(omarRow->activeButton()->text(), "Reactivate");

    // Sara is the only active owner now: neither another role nor deactivation.
    waitIdle(omarRow);
    pickRole(saraRow->roleField(), OperatorRole::manager);
    // A refusal leaves the stored operator unchanged, so there is nothing there to wait for; the
    // row's own counter tells that the answer has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saraRow->refusalCount() == 1; }, 10000));
    EXPECT_EQ(notice(), kLastOwner);
    EXPECT_EQ(saraRow->roleField()->currentText(), "Owner") << "the drop-down shows the stored role again";
    saraRow->activeButton()->setFocus();
    QTest::keyClick(saraRow->activeButton(), Qt::Key_Space);
    confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::keyClick(confirm->confirmButton(), Qt::Key_Return);
    // The counter adds up over both refusals. It must reach 2, because the notice reads the same
    // as after the first and could not tell them apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saraRow->refusalCount() == 2; }, 10000));
    EXPECT_EQ(notice(), kLastOwner);
    EXPECT_TRUE(stored(sara).isActive);
    EXPECT_EQ(stored(sara).role, OperatorRole::owner);

    // Reactivation asks nothing; with a second active owner Sara may step down, and the screen
    // gives way to the refusal of her new role.
    omarRow->activeButton()->setFocus();
    QTest::keyClick(omarRow->activeButton(), Qt::Key_Space);
    // Omar must be stored as active before Sara's role is changed, or she would still be the last
    // owner and be refused again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(omarRow->op().id).isActive && !omarRow->isBusy(); }, 10000));
    pickRole(saraRow->roleField(), OperatorRole::manager);
    // Taken from the window because the management screen is about to close. The checks that
    // follow use only the shell and the database, not the screen or its rows.
    auto* shell = qobject_cast<AppShell*>(window_.window().currentScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->refusalText().isEmpty(); }, 10000));
    EXPECT_EQ(shell->refusalText(), "Your role does not allow you to open this screen. Ask a manager or an owner.");
    EXPECT_EQ(shell->activeScreen(), nullptr);
    EXPECT_EQ(stored(sara).role, OperatorRole::manager);
}

// Tab to Deactivate and Enter asks; the question starts on Cancel, so a second Enter changes
// nothing, and Tab then Enter deactivates.
TEST_F(OperatorScreensTest, EnterOnDeactivateAsksAndTheQuestionStartsOnCancel) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    session().signIn(sara);
    const std::int64_t omar = operators().addOperator(sara, QStringLiteral("Omar"), QStringLiteral("1357"), OperatorRole::manager);
    ManageOperatorsScreen* screen = manageAs(sara);
    ASSERT_EQ(screen->rows().size(), 2);
    OperatorRow* omarRow = screen->rows()[1];
    // Confirms that the second row is Omar's before any key is sent to it.
    ASSERT_EQ(omarRow->op().id, omar);
    expectEnterPressesEveryButton(screen, QStringLiteral("Manage Operators"));

    ASSERT_TRUE(window_.tabTo(omarRow->activeButton()));
    window_.press(Qt::Key_Return);
    auto* confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr) << "Enter on the focused Deactivate asks";
    EXPECT_EQ(confirm->titleLabel()->text(), "Deactivate Omar?");
    EXPECT_TRUE(confirm->titleLabel()->isVisibleTo(confirm)) << "the question is the dialog's bold title";
    EXPECT_EQ(confirm->message(), "They will not be able to sign in. Everything they posted keeps their name.");
    EXPECT_TRUE(confirm->cancelButton()->hasFocus());
    // The pointer becomes null when the dialog is destroyed. Waiting for that, and not just for it
    // to close, makes sure that the next search finds the second question and not this one.
    QPointer<ConfirmDialog> open(confirm);
    window_.press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }));
    EXPECT_TRUE(stored(omar).isActive);

    // Nothing hands activation back to the main window when the dialog goes, and the keys that
    // follow need it active.
    window_.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.window()));
    ASSERT_TRUE(window_.tabTo(omarRow->activeButton()));
    window_.press(Qt::Key_Return);
    confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    window_.press(Qt::Key_Tab);
    EXPECT_TRUE(confirm->confirmButton()->hasFocus());
    window_.press(Qt::Key_Return);
    // Waits on the database and not on the button, so a change shown but not saved would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored(omar).isActive; }, 10000));
}

TEST_F(OperatorScreensTest, ChangingOwnPinAsksForTheCurrentOneFirst) {
    const std::int64_t sara = operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    session().signIn(sara);
    auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    // From the palette: the command has no key of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
    window_.press(Qt::Key_K, Qt::ControlModifier);
    // The text must not be typed before the palette is up, or it would go to the shell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
    window_.typeText(QStringLiteral("change my pin"));
    window_.press(Qt::Key_Return);
    auto* dialog = openDialog<PinDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Change my PIN");
    EXPECT_TRUE(dialog->field("currentPin")->hasFocus());

    // Tracks the dialog because a successful save closes it and may destroy it while the wait is
    // still running.
    QPointer<PinDialog> open(dialog);
    // Fills all three fields anew, so an attempt owes nothing to the one before. It uses the
    // dialog directly and may be called only while that is open.
    const auto save = [&](const QString& current, const QString& next, const QString& confirm) {
        for (const char* name : {"currentPin", "newPin", "confirmPin"}) dialog->field(name)->clear();
        typeInto(dialog->field("currentPin"), current);
        typeInto(dialog->field("newPin"), next);
        typeInto(dialog->field("confirmPin"), confirm);
        QTest::keyClick(dialog->field("confirmPin"), Qt::Key_Return);
        // The null test comes first so that a destroyed dialog is never asked whether it is busy.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isBusy(); }, 10000));
    };
    save("2468", "1357", "1358");
    EXPECT_EQ(dialog->errorText(), "PINs do not match");
    save("0000", "1357", "1357");
    EXPECT_EQ(dialog->errorText(), "Incorrect PIN");
    // The count is 1 and not 2: the mismatched confirmation before it was refused without counting
    // as a wrong PIN.
    EXPECT_EQ(stored(sara).failedPinAttempts, 1) << "a wrong current PIN counts as at sign-in";
    // The current PIN is right and the two new ones agree, so the length of three is the only
    // thing left to refuse.
    save("2468", "135", "135");
    EXPECT_EQ(dialog->errorText(), "At least 4 characters.");

    save("2468", "1357", "1357");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(notice(), "PIN changed");
    // Asks the repository itself, since the notice alone would not prove that the new PIN was
    // stored.
    EXPECT_TRUE(operators().verifyPin(sara, QStringLiteral("1357")));
}
