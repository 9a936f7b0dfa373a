#include "features/backup/presentation/backup_restore_screen.h"

#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "features/shell/presentation/app_shell.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

// The Backup & Restore tab of the owner's open year, reached through the shell's keys.
class BackupRestoreScreenTest : public MastersScreensFixture {
protected:
    BackupRestoreScreenTest() {
        window_.show();
        shell_ = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }));
    }

    BackupRestoreScreen* openTab() {
        window_.press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        BackupRestoreScreen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<BackupRestoreScreen*>(shell_->activeScreen());
            return screen && screen->isLoaded();
        }, 10000));
        return screen;
    }
    // Keys then go to the focused control itself: an offscreen window may lose its activation again
    // (a dialog, another test's window) before a key sent to the window arrives.
    bool focus(QWidget* widget) {
        if (!QTest::qWaitFor([&] { return widget->isEnabled(); }, 10000)) return false;
        window_.window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window_.window())) return false;
        widget->setFocus();
        return QTest::qWaitFor([&] { return widget->hasFocus(); });
    }
    std::int64_t units() { return count(QStringLiteral("units")); }

    AppShell* shell_ = nullptr;
};

TEST_F(BackupRestoreScreenTest, BacksUpRefusesABadFileAndRestoresABackupFromTheKeyboard) {
    BackupRestoreScreen* screen = openTab();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->rowNames().isEmpty());

    // A backup, then a change the restore must undo.
    ASSERT_TRUE(focus(screen->backupButton()));
    QTest::keyClick(screen->backupButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowNames().size() == 1; }, 10000));
    EXPECT_TRUE(screen->rowNames().front().startsWith(QStringLiteral("Acme_")));
    EXPECT_EQ(AppMessenger::of(screen)->currentText(), "Backup created");
    const std::int64_t before = units();
    db().units().insert(UnitsCompanion::insert(QStringLiteral("Box"), QStringLiteral("bx")));
    ASSERT_EQ(units(), before + 1);
    window_.shoot(QStringLiteral("backup_restore_shell_en"));

    // A text file picked from disk is refused with its reason, and the books stay open as they are.
    const QString text = QDir(context().folders().documents).filePath(QStringLiteral("notes.sqlite"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    screen->setFileChooser([text](QWidget*) { return text; });
    ASSERT_TRUE(focus(screen->restoreFileButton()));
    QTest::keyClick(screen->restoreFileButton(), Qt::Key_Space);
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 5000));
    EXPECT_EQ(dialog->windowTitle(), "notes.sqlite");
    EXPECT_EQ(dialog->focusWidget(), dialog->cancelButton()) << "overwriting the books starts on Cancel";
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->message().isEmpty(); }, 10000));
    EXPECT_EQ(screen->message(), "Nothing was restored. The file is not a database, or it is damaged.");
    EXPECT_EQ(units(), before + 1);
    EXPECT_EQ(window_.window().page(), KelvaroApp::Page::shell);

    // The listed backup: Restore, then Yes, restore; the operator signs in again to the restored books.
    const QString name = screen->rowNames().front();
    // The list is read again after the refused restore: wait for its rows to settle.
    QPushButton* restore = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto found = screen->findChildren<QPushButton*>(QStringLiteral("restore-") + name);
        restore = found.size() == 1 ? found.front() : nullptr;
        return restore && restore->isVisibleTo(screen) && restore->isEnabled();
    }, 10000));
    ASSERT_TRUE(focus(restore));
    QTest::keyClick(restore, Qt::Key_Space);
    // The rows may be laid out again meanwhile: the buttons are found by name where the focus is.
    const auto focusedIs = [](const QString& objectName) {
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == objectName;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedIs("cancel-" + name); }));
    // Tab walks from Cancel to Yes, restore, and Shift+Tab back: the keyboard never leaves the question.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedIs("confirm-" + name); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedIs("cancel-" + name); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedIs("confirm-" + name); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.window().page() == KelvaroApp::Page::login; }, 10000));
    EXPECT_EQ(units(), before);
}

TEST_F(BackupRestoreScreenTest, SizesReadAsBytesKilobytesAndMegabytes) {
    EXPECT_EQ(BackupRestoreScreen::sizeText(512), "512 B");
    EXPECT_EQ(BackupRestoreScreen::sizeText(1024), "1.0 KB");
    EXPECT_EQ(BackupRestoreScreen::sizeText(1048575), "1024.0 KB");
    EXPECT_EQ(BackupRestoreScreen::sizeText(2516582), "2.4 MB");
}

TEST_F(BackupRestoreScreenTest, Screenshots) {
    scope().backups().createBackup(scope().accessGuard(), QStringLiteral("Acme"), QFileInfo(db().filePath()).completeBaseName());
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        BackupRestoreScreen* screen = open<BackupRestoreScreen>(i % 2 == 1, i >= 2);
        ASSERT_EQ(screen->rowNames().size(), 1);
        auto* restore = screen->findChild<QPushButton*>(QStringLiteral("restore-") + screen->rowNames().front());
        ASSERT_NE(restore, nullptr);
        QTest::keyClick(restore, Qt::Key_Space);
        shoot(QStringLiteral("backup_restore_") + QString::fromLatin1(names[i]));
    }
}

}  // namespace
