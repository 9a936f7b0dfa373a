#include "data/import/import_workbook_writer.h"
#include "features/data_import/presentation/data_import_screen.h"
#include "support/confirm_by_keys.h"
#include "support/focus_after_actions.h"

#include <QPushButton>

#include <stdexcept>

namespace {

// Two new ledgers and a journal between them, in the company's open year; `creditLedger` names the
// journal's credit side, so a name the sheet does not hold leaves a problem to fix.
QByteArray ledgersAndJournal(const QString& creditLedger) {
    return textWorkbook({
        {"Ledgers", {{"Name", "Group", "Opening balance", "Dr or Cr"}, {"Till Float", "Assets", "500", "Dr"}, {"Owner Funds", "Equity", "500", "Cr"}}},
        {"Vouchers",
         {{"Voucher number", "Date", "Type", "Ledger", "Debit", "Credit"},
          {"JV-1", "2025-04-01", "Journal", "Till Float", "100", ""},
          {"JV-1", "2025-04-01", "Journal", creditLedger, "", "100"}}},
    });
}

}  // namespace

// Files chosen on the import screen from the keyboard: refused ones (unreadable, not a workbook,
// with problems) give the keyboard back to Choose a file; a clean one puts it on Import, where the
// question cancelled leaves it; an import done hands it to Choose a file, the step a user takes
// next (another file), since Import has gone with the preview.
TEST_P(FocusAfterActionsTest, FilesRefusedImportedOrCancelledHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* screen = openTab<DataImportScreen>(shell, WorkspaceTabType::dataImport);
    ASSERT_NE(screen, nullptr);
    const auto soFar = [this] { return faults_.join(u'\n').toStdString(); };
    const auto shownNamed = [screen](const QString& name) {
        return [screen, name](QWidget* focus) {
            return focus->objectName() == name && screen->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled();
        };
    };
    const auto checked = [screen] {
        return QTest::qWaitFor([&] { return !screen->isBusy() && (screen->hasPlan() || !screen->errorText().isEmpty()); }, 20000);
    };
    using Picked = std::optional<std::pair<QString, QByteArray>>;
    const struct {
        const char* action;
        DataImportScreen::FilePicker picker;
    } refused[] = {
        {"a file that cannot be read", [](QWidget*) -> Picked { throw std::runtime_error("The chosen file could not be opened"); }},
        {"a file that is not a workbook", [](QWidget*) -> Picked { return std::pair{QStringLiteral("notes.xlsx"), QByteArray("just text")}; }},
        {"a sheet whose columns are wrong",
         [](QWidget*) -> Picked {
             return std::pair{QStringLiteral("units.xlsx"), textWorkbook({{"Units", {{"Title", "Sign"}, {"Box", "bx"}}}})};
         }},
        {"a file with a problem", [](QWidget*) -> Picked { return std::pair{QStringLiteral("books.xlsx"), ledgersAndJournal("Bank")}; }},
    };
    ASSERT_TRUE(run_.tabTo(screen->chooseFileButton())) << soFar();
    for (const auto& [action, picker] : refused) {
        screen->setFilePicker(picker);
        press(Qt::Key_Space);
        ASSERT_TRUE(checked()) << action;
        EXPECT_FALSE(screen->importButton() && screen->importButton()->isEnabled()) << action;
        expectFocusAfter(QStringLiteral("Space on Choose a file, ") + QLatin1String(action), shownNamed(QStringLiteral("chooseFile")));
        // And the reason stands in sight beside it, however far down the preview puts it: the
        // error, or the problems' heading and the first problem.
        ASSERT_TRUE(settleScreens(run_, &run_.window()));
        const auto shown = [screen](const char* name) -> QWidget* {
            for (QWidget* widget : screen->findChildren<QWidget*>(QLatin1String(name))) {
                if (widget->isVisible()) return widget;
            }
            return nullptr;
        };
        const QList<QWidget*> reason =
            shown("error") ? QList<QWidget*>{shown("error")} : QList<QWidget*>{shown("problemsHeading"), shown("problem")};
        for (QWidget* line : reason) {
            EXPECT_TRUE(line && ScreenWalker::standsInView(line))
                << action << ": " << (line ? line->objectName().toStdString() + " is out of view" : "the reason is not shown");
        }
    }
    run_.shoot(picture(QStringLiteral("import_refused")));

    screen->setFilePicker([](QWidget*) -> Picked { return std::pair{QStringLiteral("books.xlsx"), ledgersAndJournal("Owner Funds")}; });
    press(Qt::Key_Space);
    ASSERT_TRUE(checked());
    ASSERT_NE(screen->importButton(), nullptr) << screen->errorText().toStdString();
    expectFocusAfter(QStringLiteral("a clean file checked"), shownNamed(QStringLiteral("import")));
    // The question cancelled, by Esc and by Space on Cancel (where it starts), then answered Import.
    for (const auto& [action, key] : {std::pair{QStringLiteral("Esc on the import's question"), Qt::Key_Escape},
                                      std::pair{QStringLiteral("Space on the question's Cancel"), Qt::Key_Space}}) {
        auto answered = answerNextConfirm(run_, {key});
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << action.toStdString() << soFar();
        ASSERT_TRUE(settleScreens(run_, &run_.window()));
        EXPECT_FALSE(screen->hasResult()) << action.toStdString();
        expectFocusAfter(action, shownNamed(QStringLiteral("import")));
    }
    run_.shoot(picture(QStringLiteral("import_cancelled")));
    auto answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << soFar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult() && !screen->isBusy(); }, 20000)) << screen->errorText().toStdString();
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("Import confirmed"), shownNamed(QStringLiteral("chooseFile")));
    run_.shoot(picture(QStringLiteral("import_done")));
    EXPECT_TRUE(faults_.isEmpty()) << soFar();
}
