/*
 * Drives the company setup screen with real clicks and keys against an AppContext that stores its
 * data in temporary folders. showGateway() puts a new screen into the shared scope_ and waits
 * until its companies are read. The tests then work through the cards, the form or the back button
 * and check the outcome in context_, which the screen also uses. They cover the first opening,
 * cancelling, creating, reopening a company and a disk that fills up. One plain test checks the
 * fiscal year arithmetic without any screen.
 */
#include "app/app_context.h"
#include "core/widgets/date_field.h"
#include "core/widgets/keyboard_row.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/repositories/company_repository.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/company/presentation/create_company_form.h"
#include "support/filling_disk.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CompanySetupScreenTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot appear in a function that returns a value. A timeout here
    // is recorded, but the calling test goes on. The last wait matters because callers index into
    // the cards straight away.
    CompanySetupScreen* showGateway() {
        auto* screen = new CompanySetupScreen(context_, &scope_);
        screen->resize(scope_.size());
        scope_.show();
        scope_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&scope_));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->hasCompanies(); }));
        return screen;
    }

    // Members are destroyed in reverse order: scope_ goes before the context_ its screen was
    // given, and the temporary folders go last. Keep this order.
    TempFolders temp_;
    // The fixed clock keeps expected dates independent of the day the tests run.
    AppContext context_{temp_.folders(), std::make_unique<InMemorySecureStore>(),
                        [] { return QDateTime(QDate(2025, 6, 15), QTime(10, 0)); }};
    TestUiScope scope_;
};

}  // namespace

TEST_F(CompanySetupScreenTest, AFreshInstallationOffersOnlyTheNewCompanyCard) {
    CompanySetupScreen* screen = showGateway();
    ASSERT_EQ(screen->grid()->cards().size(), 1);
    EXPECT_EQ(screen->grid()->cards()[0]->objectName(), "newCompanyCard");
    EXPECT_FALSE(screen->backButton()->isVisible());
    EXPECT_FALSE(screen->grid()->cards()[0]->hasFocus()) << "no card is focused when the screen opens";
    // Nor when the window is activated after the cards are shown: the screen keeps the keyboard,
    // and the first Tab reaches the card.
    screen->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen->window()));
    EXPECT_FALSE(screen->grid()->cards()[0]->hasFocus()) << "the window's activation handed the keyboard to the card";
    EXPECT_EQ(QApplication::focusWidget(), screen);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(screen->grid()->cards()[0]->hasFocus());
}

TEST_F(CompanySetupScreenTest, TheFormOpensFromTheKeyboardAndCancelBringsTheCardBack) {
    CompanySetupScreen* screen = showGateway();
    QWidget* card = screen->grid()->cards()[0];
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(screen->isFormShown());
    EXPECT_TRUE(screen->grid()->cards().isEmpty());
    // Focus may reach the name field only after events are processed, so it is polled and not read
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->form()->nameField()->hasFocus(); }));

    CreateCompanyForm* form = screen->form();
    EXPECT_EQ(form->currencyField()->currentData().toString(), "SAR");
    EXPECT_EQ(form->start(), QDate(2025, 4, 1));
    // The end follows from the start: 2025-04-01 plus a year is 2026-04-01, less one day is
    // 2026-03-31.
    EXPECT_EQ(form->endsText(), "Fiscal year ends 2026-03-31");
    // isVisibleTo(form) asks whether the field itself is hidden within the form, whatever the
    // state of the windows above it.
    EXPECT_FALSE(form->parentField()->isVisibleTo(form)) << "no parent to offer while no company exists";

    // A name of spaces alone counts as missing: the form stays open with an error and nothing
    // reaches the registry.
    QTest::keyClicks(form->nameField(), "   ");
    form->createButton()->click();
    EXPECT_EQ(form->errorText(), "Company name is required");
    EXPECT_TRUE(context_.companies().companies().empty());

    form->cancelButton()->click();
    EXPECT_FALSE(screen->isFormShown());
    ASSERT_EQ(screen->grid()->cards().size(), 1);
}

// The leap day is the special case: Qt's addYears(1) turns 2024-02-29 into 2025-02-28, and taking
// off another day would give the 27th, but the 28th is expected. For 2023-03-01 the ordinary rule
// lands on the leap day 2024-02-29.
TEST(CreateCompanyForm, TheYearEndsTheDayBeforeTheSameDateAYearLater) {
    EXPECT_EQ(CreateCompanyForm::lastDayOf(QDate(2025, 4, 1)), QDate(2026, 3, 31));
    EXPECT_EQ(CreateCompanyForm::lastDayOf(QDate(2024, 2, 29)), QDate(2025, 2, 28));
    EXPECT_EQ(CreateCompanyForm::lastDayOf(QDate(2025, 1, 1)), QDate(2025, 12, 31));
    EXPECT_EQ(CreateCompanyForm::lastDayOf(QDate(2023, 3, 1)), QDate(2024, 2, 29));
}

TEST_F(CompanySetupScreenTest, CreatingACompanyWritesTheRegistryAndOpensTheSeededYear) {
    CompanySetupScreen* screen = showGateway();
    QTest::mouseClick(screen->grid()->cards()[0], Qt::LeftButton);
    CreateCompanyForm* form = screen->form();
    // The surrounding spaces are typed on purpose; the company must come out as "Acme" below.
    QTest::keyClicks(form->nameField(), "  Acme ");
    // The start is the same day field as on every screen: a step from the keyboard moves the year's end with it.
    const QDate shown = form->start();
    form->startField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->startField()->hasFocus(); }));
    QTest::keyClick(form->startField(), Qt::Key_Down);
    EXPECT_EQ(form->start(), shown.addYears(-1));
    EXPECT_EQ(form->endsText(), "Fiscal year ends " + CreateCompanyForm::lastDayOf(shown.addYears(-1)).toString("yyyy-MM-dd"));
    form->setStart(QDate(2024, 2, 29));
    EXPECT_EQ(form->startField()->text(), "2024-02-29");
    EXPECT_EQ(form->endsText(), "Fiscal year ends 2025-02-28");
    form->createButton()->click();
    // These two checks must come before the wait below: creation is still under way when click()
    // returns, and the busy state shows only until it ends.
    EXPECT_EQ(form->createButton()->text(), "Creating…");
    EXPECT_FALSE(form->createButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return context_.activeCompany().state().isOpen(); }));

    const ActiveCompanyState& state = context_.activeCompany().state();
    EXPECT_EQ(state.companyName, "Acme");
    EXPECT_EQ(state.period->firstDay.date(), QDate(2024, 2, 29));
    EXPECT_EQ(state.period->lastDay.date(), QDate(2025, 2, 28));
    const auto companies = context_.companies().companies();
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].baseCurrencyIsoCode, "SAR");
    // Beyond the state in memory, the year's file must exist on disk and already hold its first
    // currency.
    EXPECT_TRUE(QFileInfo::exists(state.database->filePath()));
    EXPECT_EQ(state.database->currencies().select().at(0).symbol, "SAR");
}

TEST_F(CompanySetupScreenTest, TheWayBackReopensTheCompanyLeft) {
    auto created = context_.companies().createCompany("Acme", "SAR", "SAR", QDateTime(QDate(2025, 1, 1), QTime()),
                                                      QDateTime(QDate(2025, 12, 31), QTime()), std::nullopt);
    // release() hands the database over to the shared pointer, leaving created.database empty. The
    // ids in created stay usable and are compared at the end.
    context_.activeCompany().setActive(created.companyId, "Acme", std::shared_ptr<AppDatabase>(created.database.release()),
                                       {}, created.fiscalYearId);
    // Activating and then resetting leaves no company open, but one to go back to.
    context_.activeCompany().reset();

    CompanySetupScreen* screen = showGateway();
    ASSERT_TRUE(screen->backButton()->isVisible());
    EXPECT_EQ(screen->backButton()->text(), "Back to Acme");
    ASSERT_EQ(screen->grid()->cards().size(), 2);

    screen->backButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context_.activeCompany().state().isOpen(); }));
    EXPECT_EQ(context_.activeCompany().state().companyId, created.companyId);
    EXPECT_EQ(context_.activeCompany().state().period->lastDay.date(), QDate(2025, 12, 31));
}

// A creation the disk has no room for is told in the user's language, not in SQLite's words, and
// leaves no company behind.
TEST_F(CompanySetupScreenTest, ACreationWithoutRoomSaysTheDiskIsFullInTheUsersLanguage) {
    struct Case {
        QLocale locale;
        QString sentence;
    };
    const std::vector<Case> cases = {
        {QLocale(QLocale::English),
         "Could not create company: The disk is full, so this was not saved. Free some space on the disk, then try again."},
        {QLocale(QLocale::Arabic),
         "تعذر إنشاء الشركة: القرص ممتلئ، فلم يُحفظ هذا. وفّر بعض المساحة على القرص، ثم حاول مرة أخرى."},
    };
    // The registry is opened before the disk fills, so only the new company's files are refused.
    EXPECT_TRUE(context_.companies().companies().empty());
    // Hidden files are listed too, so a leftover of any name shows up. Both listings are sorted by
    // name, so they can be compared directly.
    const QStringList filesBefore = QDir(temp_.folders().documents).entryList(QDir::Files | QDir::Hidden);
    for (const Case& c : cases) {
        // Each pass has its own scope for its locale; the fixture's scope_ stays unused here.
        TestUiScope scope(AppTheme::light(), c.locale);
        auto* screen = new CompanySetupScreen(context_, &scope);
        scope.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasCompanies(); }));
        // The registry is empty in both passes, the second relying on the first leaving nothing
        // behind, so the only card is the one for a new company.
        QTest::mouseClick(screen->grid()->cards()[0], Qt::LeftButton);
        CreateCompanyForm* form = screen->form();
        QTest::keyClicks(form->nameField(), "Acme");
        // Filled only once the screen is up, and local to the pass, so the next pass starts
        // without it. SQLite gives its write-ahead log the -wal ending.
        FillingDisk disk;
        disk.fill(QStringLiteral(".sqlite-wal"));
        form->createButton()->click();
        // The button is disabled during creation, so its being enabled again marks the end of the
        // attempt.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->createButton()->isEnabled(); }));
        EXPECT_EQ(form->errorText(), c.sentence) << c.locale.name().toStdString();
        // Shows that a write really was refused, so the error does not come from some other cause.
        EXPECT_GT(disk.refusedWrites(), 0);
        EXPECT_TRUE(context_.companies().companies().empty());
        EXPECT_EQ(QDir(temp_.folders().documents).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}
