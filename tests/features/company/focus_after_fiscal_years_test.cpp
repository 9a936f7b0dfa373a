/*
 * Checks that the keyboard stays on a fiscal year's button after a backup or a restore started
 * from the list of years. Each test signs in, opens the year-end closing tab, reaches the button
 * by Tab and presses Space. It then waits for the outcome, lets the screens settle and looks at
 * the focused widget. Problems gather in faults_, which is printed with failures along the way and
 * must be empty at the end.
 */
#include "core/widgets/app_messenger.h"
#include "data/db/app_database.h"
#include "data/db/registry/app_registry_database.h"
#include "features/company/presentation/fiscal_years_list.h"
#include "features/company/presentation/year_end_closing_screen.h"
#include "support/confirm_by_keys.h"
#include "support/focus_after_actions.h"

#include <QDir>
#include <QFile>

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
    // The button is recognised by object name and not by pointer, since reading the rows again may
    // replace the widgets. A year with id 3 would give "backUp-3".
    const QString backUpName = QStringLiteral("backUp-%1").arg(*run_.context().activeCompany().state().fiscalYearId);
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };

    ASSERT_TRUE(run_.tabTo(list->findChild<QWidget*>(backUpName))) << soFar();
    AppMessenger* messenger = AppMessenger::of(screen);
    ASSERT_NE(messenger, nullptr);
    // Remembered so that the wait below can tell the backup's message from one already showing; an
    // empty text does not count as an outcome.
    const QString before = messenger->currentText();
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messenger->currentText() != before && !messenger->currentText().isEmpty(); }, 10000));
    // Focus is judged only after settling, or the check could catch the moment when the buttons
    // are disabled.
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Space on a year's Back up"),
                     [&](QWidget* focus) { return focus->objectName() == backUpName && focus->isVisible() && focus->isEnabled(); });
    run_.shoot(picture(QStringLiteral("year_backed_up")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}

// A closed year restored from a file picked on disk, from the list of years: its question
// cancelled, a file refused and one restored. The rows are read again meanwhile; the keyboard stays
// on the year's Restore throughout.
TEST_P(FocusAfterActionsTest, AYearRestoredRefusedOrCancelledKeepsTheKeyboardOnItsRestore) {
    run_.context().operatorSession().signIn(owner_);
    // A closed year before the open one, with a file of its own and a copy of that file to restore.
    const QDir documents(run_.context().folders().documents);
    // Declared outside the block because the path is still needed after the database object is
    // gone.
    QString yearFile;
    {
        auto file = AppDatabase::forFile(run_.context().folders(), QStringLiteral("company_7c7c7c7c"));
        file->ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Old"), LedgerNature::asset));
        yearFile = file->filePath();
        // Closed before the copy is made, so that the inserted group is in the file itself and not
        // left in a log beside it.
        file->close();
    }
    const QString copy = documents.filePath(QStringLiteral("year-2024-copy.sqlite"));
    ASSERT_TRUE(QFile::copy(yearFile, copy)) << yearFile.toStdString();
    // The row carries the same base name as the file created above, which ties the registry entry
    // to that file.
    FiscalYearsCompanion row = FiscalYearsCompanion::insert(acme_, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 12, 31), QTime(0, 0)),
                                                            QStringLiteral("company_7c7c7c7c"));
    row.isClosed = true;
    const std::int64_t closed = run_.context().registry().fiscalYears().insert(row);
    // Has the ending of a database but not the content, so the restore has something to refuse.
    // The inner block closes the file, writing its text out before it is read.
    const QString notes = documents.filePath(QStringLiteral("notes.sqlite"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }

    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<YearEndClosingScreen>(shell, WorkspaceTabType::yearEndClosing);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    // Two rows are expected: the open year and the closed one just added to the registry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isLoaded() && list->rowTexts().size() == 2; }, 10000));
    const QString restoreName = QStringLiteral("restore-%1").arg(closed);
    const auto onRestore = [&](QWidget* focus) { return focus->objectName() == restoreName && focus->isVisible() && focus->isEnabled(); };
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };
    AppMessenger* messenger = AppMessenger::of(screen);
    ASSERT_NE(messenger, nullptr);

    ASSERT_TRUE(run_.tabTo(list->findChild<QWidget*>(restoreName))) << soFar();
    // The order counts: the refusal comes before the successful restore, so the empty message
    // checked at the end shows that success cleared it.
    const struct {
        const char* action;
        QString file;
        bool confirmed;
    } restores[] = {
        {"Esc on a year's restore question", copy, false},
        {"Yes, restore on a file refused", notes, true},
        {"Yes, restore on a year's copy", copy, true},
    };
    for (const auto& [action, file, confirmed] : restores) {
        // Stands in for the file dialog. The path is captured by value, so the chooser has its own
        // copy after the pass ends.
        list->setFileChooser([file](QWidget*) { return file; });
        const QString before = messenger->currentText();
        // The answer is arranged before Space is pressed, since that key brings up the question.
        // Tab then Return confirms, Escape cancels.
        auto answered = confirmed ? answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return}) : answerNextConfirm(run_, {Qt::Key_Escape});
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << action << ": no answer\n" << soFar();
        // Each outcome shows in a different place: a refusal in the list's own message, a finished
        // restore in the messenger. A cancelled question gives nothing more to wait for.
        if (file == notes) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !list->message().isEmpty(); }, 10000)) << action;
        } else if (confirmed) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return messenger->currentText() != before && !messenger->currentText().isEmpty(); }, 10000))
                << action;
        }
        ASSERT_TRUE(settleScreens(run_, &run_.window()));
        expectFocusAfter(QString::fromLatin1(action), onRestore);
    }
    EXPECT_TRUE(list->message().isEmpty()) << "the restore done clears the refusal";
    run_.shoot(picture(QStringLiteral("year_restored")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
