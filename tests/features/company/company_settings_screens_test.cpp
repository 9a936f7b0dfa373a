/*
 * Tests the company profile, the list of fiscal years and the closing of a year through real
 * widgets, a registry and book files on disk. The fixture opens the shell; a test then reaches a
 * tab by its shortcut, or has the closing screen built in a window of its own with a closer it
 * chooses. Results may arrive after the key that asks for them, so tests press and then poll until
 * the audit log, registry, message or page shows the outcome. The clock in window_.now_ decides
 * whether the year is over, and is moved before opening a screen that should see it so.
 */
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "data/db/registry/app_registry_database.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/company_profile_repository.h"
#include "data/repositories/fiscal_year_repository.h"
#include "features/company/presentation/company_profile_screen.h"
#include "features/company/presentation/fiscal_years_list.h"
#include "features/company/presentation/year_end_closing_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/closed_year_banner.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "support/line_marks.h"
#include "support/visual_order.h"

#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"

#include "support/screen_walker.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <nlohmann/json.hpp>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, which these macros open when Qt is built with one. A failed comparison then prints
// the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The company's settings and years, reached through the shell's keys as an owner.
class CompanySettingsScreensTest : public MastersScreensFixture {
protected:
    // Waits until the shell has the focus, because the tests go on by sending shortcuts. These
    // checks are EXPECT and not ASSERT, since a fatal assertion returns from its function and
    // cannot be used in a constructor.
    CompanySettingsScreensTest() {
        window_.show();
        shell_ = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }));
    }

    // Sends Ctrl+Alt with the key, then polls until the active screen is of the asked type and has
    // loaded. After ten seconds the check fails and the result may be null, so callers test it
    // before use.
    template <class Screen>
    Screen* openTab(Qt::Key key) {
        window_.press(key, Qt::ControlModifier | Qt::AltModifier);
        Screen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<Screen*>(shell_->activeScreen());
            return screen && screen->isLoaded();
        }, 10000));
        return screen;
    }

    // Oldest first, so entries after a remembered count are the new ones and back() is the latest.
    std::vector<AuditComplianceLogData> audits() { return db().auditComplianceLog().select(QStringLiteral("ORDER BY id")); }
    // parse throws on text that is not JSON, which GoogleTest reports as a failure of the running
    // test.
    static nlohmann::json snapshot(const AuditComplianceLogData& row) {
        return nlohmann::json::parse(row.canonicalSnapshotJson.toStdString());
    }
    // Tabs from the focused control itself until the focus reaches `target`. A key sent to the
    // window instead would depend on the window still being active when it arrives.
    void tabTo(QWidget* target) {
        // An inactive window has no focused widget for the application to report, so the window is
        // activated before the walk begins.
        if (!window_.window().isActiveWindow()) {
            window_.window().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.window()));
        }
        // Forty Tabs bound the walk, so a target outside the tab order fails the check below
        // instead of looping for ever. With the focus already on the target no key is sent. A
        // failed ASSERT leaves this helper only; the calling test runs on.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), target);
    }
    // Presses the space bar on the focused control, as after `tabTo`.
    static void pressFocused() {
        // keyClick needs a widget to send to, so a lost focus is reported here first.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    }

    // A closed year before the open one, with a file of its own.
    FiscalYear addClosedYear() {
        // The file is made, given a ledger group and closed before the registry hears of it, so
        // the tests can compare its bytes or remove it while nothing here holds it open.
        auto file = AppDatabase::forFile(context().folders(), QStringLiteral("company_7c7c7c7c"));
        file->ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Old"), LedgerNature::asset));
        file->close();
        // The year 2024 ends the day before the fixture's open year begins, so the two do not
        // overlap. The file name must be the one used above, as it ties the registry's row to the
        // books.
        FiscalYearsCompanion row = FiscalYearsCompanion::insert(*scope().state().companyId, QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                                                QDateTime(QDate(2024, 12, 31), QTime(0, 0)),
                                                                QStringLiteral("company_7c7c7c7c"));
        row.isClosed = true;
        const std::int64_t id = context().registry().fiscalYears().insert(row);
        // Read back as stored, because the tests need its id: the list names its buttons with it,
        // such as look-7 for a year with id 7.
        return context().registry().fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    }

    // The list's buttons stay disabled while an action runs, and a closed dialog leaves the window
    // to be activated again before a key reaches the button. Keys then go to the focused button
    // itself: an offscreen window may lose its activation again before a key sent to it arrives.
    bool focusForKeys(QWidget* button) {
        // The order matters: a disabled button cannot take the focus, and a button reports the
        // focus only while its window is active. Each wait that runs out gives false, for the
        // caller to assert on.
        if (!QTest::qWaitFor([&] { return button->isEnabled(); }, 10000)) return false;
        window_.window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window_.window())) return false;
        button->setFocus();
        return QTest::qWaitFor([&] { return button->hasFocus(); });
    }

    // Polls for the active modal widget for up to five seconds. A modal of another type does not
    // count, and the result is null when no ConfirmDialog came.
    ConfirmDialog* waitForDialog() {
        ConfirmDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }, 5000));
        return dialog;
    }

    // The closing screen on its own, with a way to close, in a window of the chosen look.
    YearEndClosingScreen* openClosing(bool isArabic, bool isDark, YearCloser* closer) {
        // The screen keeps to the closer it is given, so the closer has to live as long as the
        // screen may call it.
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* screen = new YearEndClosingScreen(context(), scope(), host_.get(), closer);
        layout->addWidget(screen);
        showHost();
        host_->resize(1000, 1000);
        // The screen and the list of years inside it report their loading separately, so both are
        // awaited before a test reads either.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->yearsList()->isLoaded(); }, 10000));
        return screen;
    }

    // The shell that was up when the test began. After signing in again, tests ask waitFor for the
    // shell anew and do not use this one.
    AppShell* shell_ = nullptr;
};

// Goes through four writes in order: the whole profile, the account's name alone, the IBAN alone
// and the stock switch. The audit log is counted from `base`, so the owner's own entry does not
// disturb the numbers.
TEST_F(CompanySettingsScreensTest, EditsTheProfileFromTheKeyboard) {
    auto* screen = openTab<CompanyProfileScreen>(Qt::Key_S);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->field("legalName"), nullptr);
    EXPECT_FALSE(screen->stockSwitch()->isChecked());
    EXPECT_EQ(screen->saveButton()->text(), "Save");
    const std::size_t base = audits().size();  // the owner's own creation

    screen->field("legalName")->setFocus();
    // The spaces around the name are there to be dropped: it is stored as "Al Noor Trading".
    window_.typeText(QStringLiteral("  Al Noor Trading  "));
    tabTo(screen->field("vat"));
    window_.typeText(QStringLiteral("300000000000003"));
    tabTo(screen->field("cr"));
    window_.typeText(QStringLiteral("   "));  // spaces only: stored as nothing
    tabTo(screen->field("city"));
    window_.typeText(QStringLiteral("الرياض"));
    tabTo(screen->field("bankName"));
    window_.typeText(QStringLiteral("Riyad Bank"));
    tabTo(screen->field("bankIban"));
    window_.typeText(QStringLiteral("SA0380000000608010167519"));
    tabTo(screen->field("wpsBankCode"));
    // Typed in small letters and expected in capitals, RIBL, in the stored profile.
    window_.typeText(QStringLiteral("ribl"));
    tabTo(screen->saveButton());
    pressFocused();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope().companyProfile().get().has_value(); }, 10000));
    // The profile can be stored before the screen has finished saving. Save is enabled again only
    // after that, and the next steps need it ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->saveButton()->isEnabled(); }, 10000));
    CompanyProfileData stored = *scope().companyProfile().get();
    EXPECT_EQ(stored.legalName, "Al Noor Trading");
    EXPECT_EQ(stored.vatRegistrationNumber, "300000000000003");
    EXPECT_EQ(stored.commercialRegistrationNumber, std::nullopt);
    EXPECT_EQ(stored.city, "الرياض");
    EXPECT_EQ(stored.wpsBankCode, "RIBL");
    // Neither the postal code nor the country was typed: the first stays empty, the second is
    // stored as SA all the same.
    EXPECT_EQ(stored.postalCode, std::nullopt);
    EXPECT_EQ(stored.countryCode, "SA");
    window_.shoot(QStringLiteral("company_settings_shell_en"));

    // Only the account's label changes: no flag. Then the IBAN: flagged.
    screen->field("bankAccountName")->setFocus();
    window_.typeText(QStringLiteral("Al Noor"));
    tabTo(screen->saveButton());
    pressFocused();
    ASSERT_TRUE(QTest::qWaitFor([&] { return audits().size() == base + 2; }, 10000));
    screen->field("bankIban")->setFocus();
    // Takes out one character and types an 8, since a change this small must already raise the
    // flag.
    window_.press(Qt::Key_Backspace);
    window_.typeText(QStringLiteral("8"));
    tabTo(screen->saveButton());
    pressFocused();
    ASSERT_TRUE(QTest::qWaitFor([&] { return audits().size() == base + 3; }, 10000));
    const auto all = audits();
    // Skips the entries from before the test, leaving three: index 0 is the first save, 1 the
    // account's name and 2 the IBAN.
    const std::vector<AuditComplianceLogData> logged(all.begin() + static_cast<std::ptrdiff_t>(base), all.end());
    for (const auto& row : logged) EXPECT_EQ(row.action, "save");
    // The first save counts as a change of bank details, since there was no stored profile to hold
    // them before.
    EXPECT_EQ(snapshot(logged[0])["bankDetailsChanged"], true);
    EXPECT_EQ(snapshot(logged[0])["legalName"], "Al Noor Trading");
    EXPECT_EQ(snapshot(logged[1])["bankDetailsChanged"], false);
    EXPECT_EQ(snapshot(logged[2])["bankDetailsChanged"], true);

    // The stock switch saves at once and leaves unsaved typing alone.
    screen->field("phone")->setFocus();
    window_.typeText(QStringLiteral("0112345678"));
    tabTo(screen->stockSwitch());
    pressFocused();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->stockSwitch()->isChecked(); }, 10000));
    // Read again after the switch: the stored profile has the new setting but no phone number,
    // while the field still shows what was typed. The switch is logged under an action of its own
    // and not as "save".
    stored = *scope().companyProfile().get();
    EXPECT_TRUE(stored.allowNegativeStock);
    EXPECT_EQ(stored.phoneNumber, std::nullopt);
    EXPECT_EQ(screen->field("phone")->text(), "0112345678");
    EXPECT_EQ(audits().back().action, "set_allow_negative_stock");
}

// Save is busy while it saves, and then ready for the next Enter: the keyboard stays on it and the
// form stays where the user had scrolled it.
TEST_F(CompanySettingsScreensTest, SaveKeepsTheKeyboardAndTheViewWhereTheyWere) {
    auto* screen = openTab<CompanyProfileScreen>(Qt::Key_S);
    ASSERT_NE(screen, nullptr);
    auto* area = screen->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // Each save below adds one entry, so the count tells when a save is done, even one that
    // changes nothing in the form.
    const std::size_t before = audits().size();
    // The picture is of the light theme: it is in place before, since the shell takes the focus
    // back after every change of theme.
    if (context().themeMode().mode() != ThemeMode::light) {
        context().themeMode().toggle();
        // Waits a little longer than the change of theme takes, so the shell has taken the focus
        // back before the test places it.
        QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
    }
    screen->field("wpsBankCode")->setFocus();
    window_.typeText(QStringLiteral("ribl"));
    tabTo(screen->saveButton());
    // Measured after the walk to Save, because moving the focus scrolls the form. It must be above
    // 0, or a jump back to the top would go unnoticed.
    const int scrolled = area->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the form fits the window";
    // The second round presses Return without touching the focus again, so it works only if the
    // first save left the keyboard on the button. The log must reach before + 1 and then before +
    // 2.
    for (std::size_t saves = 1; saves <= 2; ++saves) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return audits().size() == before + saves && screen->saveButton()->isEnabled(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->saveButton()->hasFocus(); }, 2000))
            << "save " << saves << ": the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
        EXPECT_EQ(area->verticalScrollBar()->value(), scrolled) << "save " << saves;
    }
    window_.shoot(QStringLiteral("company_settings_saved_focus_en_light"));
    // In Arabic and the dark theme alike. (The top bar names the operator, whose name is "Owner".)
    ScreenWalker::rememberTypedText(QStringLiteral("Owner"));
    context().locale().toggle();
    context().themeMode().toggle();
    // The button's Arabic text shows that the new language has reached this screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->saveButton()->text() == QStringLiteral("حفظ"); }, 5000));
    QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
    screen->field("wpsBankCode")->setFocus();
    tabTo(screen->saveButton());
    // Taken afresh, as the Arabic form need not scroll to the same place as the English one.
    const int arabicScrolled = area->verticalScrollBar()->value();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audits().size() == before + 3 && screen->saveButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->saveButton()->hasFocus(); }, 2000));
    EXPECT_EQ(area->verticalScrollBar()->value(), arabicScrolled);
    window_.shoot(QStringLiteral("company_settings_saved_focus_ar_dark"));
}

TEST_F(CompanySettingsScreensTest, ListsTheYearsBacksUpRefusesABadFileAndOpensAClosedYearToLookAt) {
    // Added before the tab is opened, so the list has two rows to show from the start.
    const FiscalYear closed = addClosedYear();
    const QString closedFile = QDir(context().folders().documents).filePath(QStringLiteral("company_7c7c7c7c.sqlite"));
    auto* screen = openTab<YearEndClosingScreen>(Qt::Key_F);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowTexts().size() == 2; }, 10000));
    // The later year comes first, and the open year has no button to look at it, since its books
    // are already the active ones.
    EXPECT_EQ(list->rowTexts(), QStringList({"2025-01-01 – 2025-12-31  ·  Open", "2024-01-01 – 2024-12-31  ·  Closed"}));
    const std::int64_t openId = *scope().state().fiscalYearId;
    EXPECT_EQ(list->findChild<QPushButton*>(QStringLiteral("look-%1").arg(openId)), nullptr);

    // Back up the open year.
    auto* backUp = list->findChild<QPushButton*>(QStringLiteral("backUp-%1").arg(openId));
    ASSERT_NE(backUp, nullptr);
    ASSERT_TRUE(focusForKeys(backUp));
    QTest::keyClick(backUp, Qt::Key_Space);
    // Backups are listed by the base name of the year's file, whereas the backup's own name starts
    // with the company's, here Acme.
    const QString stem = QFileInfo(db().filePath()).completeBaseName();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope().backups().listBackups(stem).size() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AppMessenger::of(list)->currentText().startsWith("Backed up as Acme_"); }, 10000));
    // The notice leaves every button of the screen in sight.
    const QRect notice = AppMessenger::of(list)->geometry();
    for (const QPushButton* button : screen->findChildren<QPushButton*>()) {
        // Buttons that are hidden or scrolled out of view cannot be covered, so they are passed
        // over.
        if (!button->isVisible() || button->visibleRegion().isEmpty()) continue;
        // visibleRegion is given in the button's own coordinates. It is moved into the window's
        // before being compared with the notice, and the part clipped by a scroll area is left
        // out.
        const QRect shown = button->visibleRegion().boundingRect().translated(button->mapTo(&window_.window(), QPoint(0, 0)));
        EXPECT_FALSE(notice.intersects(shown)) << button->objectName().toStdString();
    }
    window_.shoot(QStringLiteral("fiscal_years_list_en"));

    // A text file offered as a company file changes nothing.
    const QString text = QDir(context().folders().documents).filePath(QStringLiteral("notes.sqlite"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    // The closed year's file is kept byte for byte to compare after the refusal. The lambda ends
    // before the restore, which closes the file.
    const QByteArray before = [&] {
        QFile f(closedFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Takes the place of the file dialog, so the button gets this path at once.
    list->setFileChooser([text](QWidget*) { return text; });
    auto* restore = list->findChild<QPushButton*>(QStringLiteral("restore-%1").arg(closed.id));
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(focusForKeys(restore));
    QTest::keyClick(restore, Qt::Key_Space);
    ConfirmDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "notes.sqlite");
    EXPECT_TRUE(dialog->message().startsWith("Replaces the file of the closed year "));
    EXPECT_EQ(dialog->focusWidget(), dialog->cancelButton()) << "replacing a year's file starts on Cancel";
    // Sent to the confirming button directly, so it works although the focus stands on Cancel.
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->message().isEmpty(); }, 10000));
    EXPECT_EQ(list->message(), "Nothing was restored. The file is not a database, or it is damaged.");
    QFile after(closedFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    window_.shoot(QStringLiteral("year_end_refused_restore_en"));

    // Open the closed year to look at: the operator signs in again and the banner shows.
    auto* look = list->findChild<QPushButton*>(QStringLiteral("look-%1").arg(closed.id));
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(focusForKeys(look));
    QTest::keyClick(look, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.window().page() == KelvaroApp::Page::login; }, 10000));
    // The switch has happened by the time the login page shows: the active state is already the
    // closed year and read-only, before anyone signs in.
    EXPECT_TRUE(context().activeCompany().state().isReadOnly);
    EXPECT_EQ(context().activeCompany().state().fiscalYearId, closed.id);
    session().signIn(owner_);
    // Signing in brings up a shell for the closed year, and the banner is looked for in that one.
    auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* banner = shell->findChild<ClosedYearBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().startsWith("You are looking at the closed year "));
}

// The notice of a backup names its file whole in either language, theme and width: in an Arabic
// sentence too, in the name's own left-to-right order, and never wider than the room it is
// drawn in (a name cut at both edges of the notice reads as no name at all).
TEST_F(CompanySettingsScreensTest, ABackupsNoticeNamesItsFileWholeInEitherLanguage) {
    const FiscalYear closed = addClosedYear();
    auto* screen = openTab<YearEndClosingScreen>(Qt::Key_F);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowTexts().size() == 2; }, 10000));
    // Both languages in both themes at full width, then narrower windows, where the notice has
    // less room for the same file name.
    const struct {
        const char* name;
        bool isArabic;
        bool isDark;
        int width;
    } looks[] = {{"en_light", false, false, 1366}, {"ar_light", true, false, 1366}, {"ar_dark", true, true, 1366},
                 {"en_dark", false, true, 1366},   {"ar_1100", true, false, 1100},  {"ar_narrow", true, false, 640},
                 {"en_narrow", false, false, 640}};
    // The top bar names the operator, whose name is "Owner".
    ScreenWalker::rememberTypedText(QStringLiteral("Owner"));
    // Counts the backups made so far. Each round waits for one more than that, so a backup from an
    // earlier look cannot satisfy the wait.
    std::size_t made = 0;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        // The language and theme carry over from one look to the next, so each is toggled only
        // when it differs from the one wanted.
        if ((context().locale().languageCode() == QStringLiteral("ar")) != look.isArabic) context().locale().toggle();
        if ((context().themeMode().mode() == ThemeMode::dark) != look.isDark) {
            context().themeMode().toggle();
            QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
        }
        window_.window().resize(look.width, 768);
        list = screen->yearsList();
        const QString backUpName = QStringLiteral("backUp-%1").arg(closed.id);
        // The Back up the user sees: the rows read again for the new language replace the old ones.
        QPushButton* backUp = nullptr;
        // Old and new rows may stand side by side for a moment under the same object name. Only a
        // visible button is taken, and the wait goes on until there is one.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QPushButton* button : list->findChildren<QPushButton*>(backUpName)) {
                if (button->isVisible()) backUp = button;
            }
            return backUp != nullptr;
        }));
        ASSERT_TRUE(focusForKeys(backUp));
        QTest::keyClick(backUp, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope().backups().listBackups(closed.dbFileName).size() == made + 1; }, 10000));
        ++made;
        AppMessenger& notice = *AppMessenger::of(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.currentText().contains(QStringLiteral(".sqlite")); }, 10000));
        QString name;
        // Takes the longest listed name that the notice contains, so that a shorter name which
        // happens to be part of it is not mistaken for it.
        for (const BackupInfo& backup : scope().backups().listBackups(closed.dbFileName)) {
            if (notice.currentText().contains(backup.fileName) && backup.fileName.size() > name.size()) name = backup.fileName;
        }
        ASSERT_FALSE(name.isEmpty()) << notice.currentText().toStdString();
        EXPECT_TRUE(window_.window().rect().contains(notice.geometry()));
        const QString shown = notice.shownText();
        EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
        // Measures the drawn text against its room. Word wrap breaks lines at the area's width,
        // but a name that cannot be broken still sticks out: in an area 300 wide, a word of 340
        // gives a needed width of 340 and fails. The height of 10000 only leaves space for as many
        // lines as it takes.
        const QRect area = notice.textRect();
        const QRect needed = QFontMetrics(notice.font()).boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, shown);
        EXPECT_LE(needed.width(), area.width()) << shown.toStdString() << " is wider than its notice";
        EXPECT_LE(needed.height(), area.height()) << shown.toStdString() << " is taller than its notice";
        // Compared with a filled optional, so a helper that returns no answer fails just as one
        // that says false.
        if (look.isArabic) EXPECT_EQ(readsLeftToRightInRtl(shown, name, notice.font()), std::optional<bool>(true)) << shown.toStdString();
        // The rows read again after the backup: the keyboard is back on a Back up the user sees.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == backUpName && ScreenWalker::standsInView(focus);
        })) << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing")
            << (QApplication::focusWidget() && !ScreenWalker::standsInView(QApplication::focusWidget()) ? ", out of view" : "");
        window_.shoot(QStringLiteral("fiscal_years_backed_up_%1").arg(QLatin1String(look.name)));
        // Cleared before the next round, whose wait for ".sqlite" would otherwise be met at once
        // by this notice.
        notice.hideCurrent();
    }
}

// A company named with a figure first gives its backups names that start with it: inside the
// Arabic notice the name still reads in its own order, the figure before the words after it.
TEST_F(CompanySettingsScreensTest, ABackupNamedWithAFigureFirstReadsInItsOwnOrderInArabic) {
    // A copy and not a reference, because setActive below replaces the state its own arguments are
    // read from.
    const ActiveCompanyState state = scope().state();
    context().activeCompany().setActive(*state.companyId, QStringLiteral("2025 Trading"), state.database, *state.period, *state.fiscalYearId);
    session().signIn(owner_);
    // The year's real closer is passed, though this test only makes a backup.
    YearEndClosingScreen* screen = openClosing(true, false, &scope().fiscalYears());
    FiscalYearsList* list = screen->yearsList();
    auto* backUp = list->findChild<QPushButton*>(QStringLiteral("backUp-%1").arg(*scope().state().fiscalYearId));
    ASSERT_NE(backUp, nullptr);
    backUp->setFocus();
    QTest::keyClick(backUp, Qt::Key_Space);
    // This screen stands in its own host window, so the notice comes from the host's messenger and
    // not from the shell's.
    AppMessenger& notice = *host_->messenger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.currentText().contains(QStringLiteral(".sqlite")); }, 10000));
    // The name is the company's, then the clock's date and time: 15 June 2025 at 10:00:00. Inside
    // Arabic text the bidirectional rules would set a leading number to the right of the Latin
    // word after it, showing "Trading 2025", unless the name is kept together as a left-to-right
    // run.
    const QString name = QStringLiteral("2025 Trading_20250615_100000.sqlite");
    EXPECT_EQ(readsLeftToRightInRtl(notice.shownText(), name, notice.font()), std::optional<bool>(true)) << notice.shownText().toStdString();
    ScreenWalker::rememberTypedText(QStringLiteral("2025 Trading"));
    window_.shoot(QStringLiteral("fiscal_years_backed_up_figure_first_ar_light"), host_.get());
}

// A closed year whose file has gone is not opened as new books: the open year stays, the
// sentence says what is wrong, and nothing is made in the file's place.
TEST_F(CompanySettingsScreensTest, AClosedYearWhoseFileIsGoneIsToldAndTheOpenYearStays) {
    const FiscalYear closed = addClosedYear();
    const QString closedFile = QDir(context().folders().documents).filePath(QStringLiteral("company_7c7c7c7c.sqlite"));
    // Only the file goes; the registry still lists the year, so its row and its look button are
    // shown.
    ASSERT_TRUE(QFile::remove(closedFile));
    auto* screen = openTab<YearEndClosingScreen>(Qt::Key_F);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowTexts().size() == 2; }, 10000));
    // Remembered before the key, to prove afterwards that the active year did not change.
    const std::int64_t openYear = *scope().state().fiscalYearId;
    auto* look = list->findChild<QPushButton*>(QStringLiteral("look-%1").arg(closed.id));
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(focusForKeys(look));
    QTest::keyClick(look, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AppMessenger::of(list)->currentText().isEmpty(); }, 5000));
    EXPECT_EQ(AppMessenger::of(list)->currentText(),
              "This year's books file (company_7c7c7c7c.sqlite) is missing, so it was not opened. Restore the file from a backup.");
    EXPECT_EQ(window_.window().page(), KelvaroApp::Page::shell);
    EXPECT_EQ(context().activeCompany().state().fiscalYearId, openYear);
    // Opening a SQLite file that does not exist can create it empty, so the path is checked again
    // at the end.
    EXPECT_FALSE(QFileInfo::exists(closedFile));
}

// Stands in for the year close in these tests: refuses as told, then closes into a new file.
class ScriptedCloser : public YearCloser {
public:
    explicit ScriptedCloser(AppContext& context) : context_(context) {}
    // One is thrown for each call, from the front, and removed. Once the list is empty the next
    // call closes the year.
    std::vector<YearCloseRefusedException> refusals;
    // Gets one entry for each call, refused calls included, so a test can read the whole series of
    // attempts.
    std::vector<bool> leaveFlags;

    // The new year's end comes before its start here, the reverse of the order
    // FiscalYearsCompanion::insert takes below; two dates of one type swap without a word from the
    // compiler. The ids without names are not used.
    OpenedYear closeYear(std::int64_t companyId, std::int64_t, bool leaveEInvoicesBehind, const QDateTime& newYearEnd,
                         const QDateTime& newYearStart, std::int64_t) override {
        leaveFlags.push_back(leaveEInvoicesBehind);
        if (!refusals.empty()) {
            // Copied before the erase, as a reference to the front element would be left dangling
            // by it.
            const YearCloseRefusedException next = refusals.front();
            refusals.erase(refusals.begin());
            throw next;
        }
        // Only records the new year and makes its file. The old year's row is left as it was, so
        // tests that need it marked closed use the real closer.
        const std::int64_t id = context_.registry().fiscalYears().insert(
            FiscalYearsCompanion::insert(companyId, newYearStart, newYearEnd, QStringLiteral("company_5e5e5e5e")));
        return {std::shared_ptr<AppDatabase>(AppDatabase::forFile(context_.folders(), QStringLiteral("company_5e5e5e5e"))), id};
    }

private:
    // Held by reference, so the context has to outlive the closer.
    AppContext& context_;
};

TEST_F(CompanySettingsScreensTest, TheClosingScreenTellsWhatStandsInTheWayAndClosesThroughTheEngine) {
    // The tab of the shell serves for the state in the middle of the year; the closing itself is
    // done on a second screen, built below with the scripted closer.
    auto* year = openTab<YearEndClosingScreen>(Qt::Key_F);
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->currentYearText(), dateRangeText("2025-01-01", "2025-12-31"));
    EXPECT_EQ(year->newYearText(), dateRangeText("2026-01-01", "2026-12-31"));
    // 15 June: the year has not ended.
    EXPECT_EQ(year->warnings(),
              QStringList({"This year runs to " + leftToRightRun("2025-12-31") + ". It can be closed from the day after."}));
    EXPECT_FALSE(year->closeButton()->isEnabled());

    // Two drafts after the year's end, shown by a screen with a way to close.
    db().vouchers().insert(VouchersCompanion::insert(VoucherType::journal, "D1", QDateTime(QDate(2025, 5, 1), QTime(0, 0)), VoucherStatus::draft));
    db().vouchers().insert(VouchersCompanion::insert(VoucherType::journal, "D2", QDateTime(QDate(2025, 5, 2), QTime(0, 0)), VoucherStatus::draft));
    // Moves the clock past 31 December 2025 before the second screen is opened, so that the drafts
    // are the only thing left in the way.
    window_.now_ = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    ScriptedCloser closer(context());
    YearEndClosingScreen* screen = openClosing(false, false, &closer);
    EXPECT_EQ(screen->warnings(), QStringList({"2 draft vouchers must be posted or deleted before this year can be closed."}));
    EXPECT_FALSE(screen->closeButton()->isEnabled());
    // Deleted by a plain statement while the screen is open. The button becoming enabled shows
    // that the screen follows the books without being opened again.
    db().customStatement(QStringLiteral("DELETE FROM vouchers WHERE status = 'draft'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->closeButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(screen->warnings().isEmpty());

    // Two refusals set up three attempts: the first stops at the approvals, the second at the
    // unsent e-invoices, and the third goes through.
    closer.refusals = {YearCloseRefusedException(YearCloseRefusal::approvalsPending, 1),
                       YearCloseRefusedException(YearCloseRefusal::eInvoicesUnsent, 3)};
    // Closing takes two steps: this button only brings up the question, and the confirming button
    // calls the closer.
    QTest::keyClick(screen->closeButton(), Qt::Key_Space);
    ASSERT_TRUE(screen->confirmButton()->isVisibleTo(screen));
    QTest::keyClick(screen->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->message().isEmpty(); }, 10000));
    EXPECT_EQ(screen->message(),
              "1 voucher is waiting for approval. Approve or reject them in Approvals before closing the year.");
    EXPECT_FALSE(screen->confirmButton()->isVisibleTo(screen));  // the panel closed
    EXPECT_FALSE(screen->leaveBehindButton()->isVisibleTo(screen));

    // The second attempt meets the e-invoice refusal, the one of these two that offers to leave
    // something behind.
    QTest::keyClick(screen->closeButton(), Qt::Key_Space);
    QTest::keyClick(screen->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->leaveBehindButton()->isVisibleTo(screen); }, 10000));
    EXPECT_EQ(screen->message(), "3 signed e-invoices have not been sent to ZATCA. Send them from e-Invoicing before closing: "
                                 "a closed year cannot send anything.");
    // This does not close the year by itself. It clears the message and asks the question again,
    // and the choice goes along with the next confirmation.
    QTest::keyClick(screen->leaveBehindButton(), Qt::Key_Space);
    EXPECT_TRUE(screen->confirmButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->message().isEmpty());
    QTest::keyClick(screen->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.window().page() == KelvaroApp::Page::login; }, 10000));
    // One flag for each attempt: only the third, made after choosing to leave the e-invoices
    // behind, carries true.
    EXPECT_EQ(closer.leaveFlags, std::vector<bool>({false, false, true}));
    const ActiveCompanyState& state = context().activeCompany().state();
    EXPECT_FALSE(state.isReadOnly);
    // The active books are the file the closer made, and the period below is the new year's, so
    // the screen has taken over what closeYear returned.
    EXPECT_EQ(QFileInfo(state.database->filePath()).completeBaseName(), "company_5e5e5e5e");
    EXPECT_EQ(state.period->firstDay.date(), QDate(2026, 1, 1));
    EXPECT_EQ(state.period->lastDay.date(), QDate(2026, 12, 31));
}

TEST_F(CompanySettingsScreensTest, ClosesTheYearForRealFromTheKeyboardWhileTheListFollowsTheRegistry) {
    // Set before the tab is opened, so the year counts as over and only the draft stands in the
    // way.
    window_.now_ = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    db().vouchers().insert(VouchersCompanion::insert(VoucherType::journal, "D1", QDateTime(QDate(2025, 5, 1), QTime(0, 0)),
                                                     VoucherStatus::draft));
    auto* screen = openTab<YearEndClosingScreen>(Qt::Key_F);
    ASSERT_NE(screen, nullptr);
    FiscalYearsList* list = screen->yearsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowTexts().size() == 1; }, 10000));
    // A year recorded in the registry meanwhile appears without opening the screen again.
    addClosedYear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowTexts().size() == 2; }, 10000));

    // The real close refuses the draft with its sentence; the screen's own warning says the same.
    EXPECT_EQ(screen->warnings(), QStringList({"1 draft voucher must be posted or deleted before this year can be closed."}));
    // With the draft gone nothing blocks the close, and focusForKeys waits for the button to be
    // enabled.
    db().customStatement(QStringLiteral("DELETE FROM vouchers WHERE status = 'draft'"));
    ASSERT_TRUE(focusForKeys(screen->closeButton()));
    // The question answered Cancel gives the keyboard back to the button that asked it.
    QTest::keyClick(screen->closeButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cancelButton()->hasFocus(); }));
    pressFocused();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->closeButton()->hasFocus(); }))
        << "Cancel on the question left the keyboard on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
    // The question is asked a second time, this time to be confirmed. It starts on Cancel again,
    // so Tab has to reach the confirming button.
    ASSERT_TRUE(focusForKeys(screen->closeButton()));
    QTest::keyClick(screen->closeButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cancelButton()->hasFocus(); }));
    window_.shoot(QStringLiteral("year_end_confirm_en"));
    tabTo(screen->confirmButton());
    // Read before the key is pressed, because the close replaces the active state with the new
    // year's.
    const std::int64_t closedId = *scope().state().fiscalYearId;
    pressFocused();
    // Given twice the usual time, as the real close runs here and not the scripted one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.window().page() == KelvaroApp::Page::login; }, 20000));

    const FiscalYear old = context().registry().fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {closedId});
    EXPECT_TRUE(old.isClosed);
    // The closing time is the test's clock and not the machine's, so it can be compared exactly.
    EXPECT_EQ(old.closedAt, std::optional<QDateTime>(window_.now_));
    const FiscalYear open = context().companies().getActiveFiscalYear(*context().activeCompany().state().companyId);
    // The new year points back to the one just closed, which ties the two sets of books together.
    EXPECT_EQ(open.previousFiscalYearId, std::optional<std::int64_t>(closedId));
    const ActiveCompanyState& state = context().activeCompany().state();
    EXPECT_EQ(state.fiscalYearId, open.id);
    EXPECT_FALSE(state.isReadOnly);
    EXPECT_EQ(QFileInfo(state.database->filePath()).completeBaseName(), open.dbFileName);
    // Read from the new year's own database, whose first entry must be its opening.
    const auto log = state.database->auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().action, "open_year");
    session().signIn(owner_);
    ASSERT_NE(window_.waitFor<AppShell>(KelvaroApp::Page::shell), nullptr);
}

TEST_F(CompanySettingsScreensTest, AYearClosedThroughTheCompanyScopeElsewhereIsSeenByTheOpenScreen) {
    window_.now_ = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    // The screen gets the same closer that the test calls further down, as two windows on one
    // company would.
    YearEndClosingScreen* screen = openClosing(false, false, &scope().fiscalYears());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->closeButton()->isEnabled(); }, 10000)) << "nothing stands in the way";
    ASSERT_EQ(screen->yearsList()->rowTexts().size(), 1);
    EXPECT_TRUE(screen->warnings().isEmpty());

    // Another window closes the year through the same scope; the screen still shows the old year.
    const ActiveCompanyState& state = scope().state();
    // The end of the new year is passed before its start, and false means no e-invoices are left
    // behind.
    const OpenedYear opened = scope().fiscalYears().closeYear(*state.companyId, *state.fiscalYearId, false,
                                                             QDateTime(QDate(2026, 12, 31), QTime(0, 0)),
                                                             QDateTime(QDate(2026, 1, 1), QTime(0, 0)), owner_);
    ASSERT_NE(opened.database, nullptr);
    // No key is pressed on this screen: its button goes dead and its list grows to two rows
    // because it follows the change made elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->closeButton()->isEnabled(); }, 10000));
    EXPECT_EQ(screen->warnings(), QStringList({"This year is already closed."}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->yearsList()->rowTexts().size() == 2; }, 10000));
    shoot(QStringLiteral("year_end_closed_elsewhere_en_light"));
}

TEST_F(CompanySettingsScreensTest, RefusalSentencesAndTheNewYearDates) {
    const AppLocalizations english = lookupAppLocalizations(QLocale(QLocale::English));
    const AppLocalizations arabic = lookupAppLocalizations(QLocale(QLocale::Arabic));
    // The count picks the form of the sentence: 1 gives "1 draft voucher", while the closing test
    // reads "2 draft vouchers".
    EXPECT_EQ(YearEndClosingScreen::refusalText(english, YearCloseRefusal::draftVouchers, 1, {}),
              "1 draft voucher must be posted or deleted before this year can be closed.");
    EXPECT_EQ(YearEndClosingScreen::refusalText(arabic, YearCloseRefusal::draftVouchers, 2, {}),
              "2 مستندات مسودة يجب ترحيلها أو حذفها قبل إقفال هذه السنة.");
    EXPECT_EQ(YearEndClosingScreen::refusalText(english, YearCloseRefusal::salesWithoutEInvoice, 1, {}),
              "1 sale or credit note has no e-invoice. Make and send them from e-Invoicing before closing: a closed year "
              "cannot issue any.");
    // Only the first 38 characters are compared, enough to check the count and how the sentence
    // begins.
    EXPECT_EQ(YearEndClosingScreen::refusalText(english, YearCloseRefusal::stockOversold, 4, {}).left(38),
              "4 stock items were sold before being b");

    struct Case {
        QDate lastDay, start, end;
    };
    // The new year starts the day after the last one ends and ends on the same date a year later:
    // 31 March 2025 gives 1 April 2025 to 31 March 2026. 29 February falls back to the 28th. The
    // last case tells this from counting a year from the start and taking off a day, which would
    // end on 27 February 2025.
    const Case cases[] = {
        {QDate(2025, 3, 31), QDate(2025, 4, 1), QDate(2026, 3, 31)},
        {QDate(2024, 12, 31), QDate(2025, 1, 1), QDate(2025, 12, 31)},
        {QDate(2024, 2, 29), QDate(2024, 3, 1), QDate(2025, 2, 28)},
        {QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2025, 2, 28)},
    };
    for (const Case& c : cases) {
        const NextYear next = nextFiscalYear(c.lastDay);
        EXPECT_EQ(next.start, c.start) << c.lastDay.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(next.end, c.end) << c.lastDay.toString(Qt::ISODate).toStdString();
    }
}

// Each warning the closing screen shows has its mark level with its sentence's first line, drawn at
// the size of the program's other marks.
void expectWarningMarksLevel(QWidget* screen, const QString& look) {
    // Runs the event loop briefly so that pending layout and painting are done before the window
    // is grabbed.
    QTest::qWait(20);
    const QImage picture = screen->window()->grab().toImage();
    // Counts the warnings checked, since those that are hidden are skipped and a screen without
    // one would otherwise pass untested.
    int shown = 0;
    for (const char* name : {"closedWarning", "draftWarning", "notEndedWarning"}) {
        const QWidget* card = screen->findChild<QWidget*>(QString::fromLatin1(name));
        if (!card || !card->isVisible()) continue;
        const QLabel* sentence = nullptr;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            // The sentence is told from the card's other labels by its word wrap.
            if (label->wordWrap()) sentence = label;
        }
        ASSERT_NE(sentence, nullptr) << name;
        EXPECT_TRUE(markLevelWithFirstLine(picture, sentence)) << look.toStdString() << ": " << name;
        ++shown;
    }
    EXPECT_GT(shown, 0) << look.toStdString() << ": no warning shown";
}

TEST_F(CompanySettingsScreensTest, Screenshots) {
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        // Odd rounds are Arabic and the last two dark, which matches the names above: i = 3 is
        // ar_dark.
        const bool isArabic = i % 2 == 1;
        const bool isDark = i >= 2;
        open<CompanyProfileScreen>(isArabic, isDark);
        shoot(QStringLiteral("company_settings_") + QString::fromLatin1(names[i]));
        YearEndClosingScreen* closing = open<YearEndClosingScreen>(isArabic, isDark);
        expectWarningMarksLevel(closing, QString::fromLatin1(names[i]));
        // A year's first day stands where reading begins: at the left in English, at the right in
        // Arabic, on the screen's two cards and in the list of years alike.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closing->currentYearText().isEmpty() && !closing->newYearText().isEmpty(); }, 10000));
        const QLabel* listed = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const QLabel* label : closing->findChildren<QLabel*>()) {
                // The list's label is known by the dot between the dates and the status, which
                // tells it from a label that shows only the range.
                if (label->text().contains(QStringLiteral("2025-12-31")) && label->text().contains(QStringLiteral("  ·  "))) listed = label;
            }
            return listed != nullptr;
        }, 10000));
        const struct {
            QString text, first, last;
        } ranges[] = {{closing->currentYearText(), QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")},
                      {closing->newYearText(), QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")},
                      {listed->text(), QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")}};
        for (const auto& range : ranges) {
            // The first date must stand left of the last in English and must not in Arabic, so the
            // expected answer is simply !isArabic.
            EXPECT_EQ(standsLeftOf(range.text, range.first, range.last, closing->font(), isArabic ? Qt::RightToLeft : Qt::LeftToRight), !isArabic)
                << names[i] << ": " << range.text.toStdString();
        }
        shoot(QStringLiteral("year_end_closing_") + QString::fromLatin1(names[i]));
    }
    // A refusal, as the close gives it once the year is over.
    window_.now_ = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    for (int i = 0; i < 4; ++i) {
        // A new closer for each look, with one refusal, so that a single confirmation brings up
        // the message.
        ScriptedCloser closer(context());
        closer.refusals = {YearCloseRefusedException(YearCloseRefusal::salesWithoutEInvoice, 2)};
        YearEndClosingScreen* screen = openClosing(i % 2 == 1, i >= 2, &closer);
        QTest::keyClick(screen->closeButton(), Qt::Key_Space);
        QTest::keyClick(screen->confirmButton(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->message().isEmpty(); }, 10000));
        shoot(QStringLiteral("year_end_refusal_") + QString::fromLatin1(names[i]));
        // Destroys the window and its screen while the closer they point to is still alive; the
        // closer goes at the end of this round.
        host_.reset();
    }
}

}  // namespace
