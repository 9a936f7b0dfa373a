/*
 * Runs one keyboard session whose steps build on each other: the backup made first supplies the
 * row whose restore is then asked for and cancelled. After each action it waits for the result and
 * then checks which control holds the focus. The shared list of faults is printed with several of
 * the assertions that can end the test early, and must be empty at the end.
 */
#include "core/widgets/confirm_dialog.h"
#include "features/backup/presentation/backup_restore_screen.h"
#include "support/confirm_by_keys.h"
#include "support/focus_after_actions.h"

#include <QDir>
#include <QFile>

// Backup & Restore from the keyboard: a backup made, a listed backup's restore cancelled at its
// question, a file's restore cancelled at its confirmation and then refused, each leaving the
// keyboard on the control that started it.
TEST_P(FocusAfterActionsTest, BackupsMadeAndRestoresCancelledHandTheKeyboardBack) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<BackupRestoreScreen>(shell, WorkspaceTabType::backupRestore);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded(); }, 10000));
    // Joins the faults when it is called, so a message carries those gathered up to that moment.
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };

    ASSERT_TRUE(run_.tabTo(screen->backupButton())) << soFar();
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowNames().size() == 1; }, 10000)) << soFar();
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Space on Create Backup"), named(QStringLiteral("createBackup")));
    run_.shoot(picture(QStringLiteral("backup_made")));

    // The listed backup's question, answered Cancel.
    const QString restoreName = QStringLiteral("restore-") + screen->rowNames().front();
    // Makes a check that matches by object name, not by pointer, so a row built anew still counts.
    // The name is copied into it because the check outlives this call.
    const auto shown = [&](const QString& name) {
        return [screen, name](QWidget* focus) { return focus->objectName() == name && screen->isAncestorOf(focus) && focus->isVisible(); };
    };
    QWidget* restore = screen->findChild<QWidget*>(restoreName);
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(run_.tabTo(restore)) << soFar();
    press(Qt::Key_Space);
    const QString cancelName = QStringLiteral("cancel-") + screen->rowNames().front();
    expectFocusAfter(QStringLiteral("Space on Restore"), shown(cancelName));
    // No Tab is needed first: the focus already stands on Cancel.
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on the restore's Cancel"), shown(restoreName));
    run_.shoot(picture(QStringLiteral("backup_restore_cancelled")));

    // A file picked from disk: its confirmation cancelled, then confirmed and refused.
    const QString text = QDir(run_.context().folders().documents).filePath(QStringLiteral("notes.sqlite"));
    {
        // The block ends before the restore starts, so the file is closed and its text written out
        // by then.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    screen->setFileChooser([text](QWidget*) { return text; });
    ASSERT_TRUE(run_.tabTo(screen->restoreFileButton())) << soFar();
    for (const auto& [action, confirmed] : {std::pair{QStringLiteral("Esc on a file's restore"), false},
                                            std::pair{QStringLiteral("Yes, restore on a file refused"), true}}) {
        // The answer is arranged before Space, since that key opens the confirmation. Esc cancels
        // the first round; in the second, Tab goes from Cancel to the confirming button and Return
        // presses it.
        auto answered = confirmed ? answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return}) : answerNextConfirm(run_, {Qt::Key_Escape});
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << action.toStdString() << soFar();
        ASSERT_TRUE(settleScreens(run_, &run_.window()));
        expectFocusAfter(action, named(QStringLiteral("restoreFromFile")));
    }
    EXPECT_FALSE(screen->message().isEmpty());
    run_.shoot(picture(QStringLiteral("backup_file_refused")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
