#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_state.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/company/presentation/create_company_form.h"
#include "features/operators/presentation/lock_out.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/operators/presentation/operator_row.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/top_status_bar.h"
#include "support/test_app_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>

#include <sqlite3.h>

namespace {

// The stored preferences are read in the background; then the theme change animates.
void settlePreferences(TestAppWindow& run) {
    run.context().uiPreferenceStore().waitForDone();
    QCoreApplication::processEvents();
    QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
}

CreateCompanyForm* openForm(CompanySetupScreen* gateway) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies(); }));
    QWidget* card = gateway->grid()->cards().last();
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    return gateway->form();
}

bool showsText(QWidget* screen, const QString& text) {
    const auto labels = screen->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->isVisible() && l->text() == text; });
}

void createFirstOperator(OperatorLoginScreen* login, const QString& name, const QString& pin) {
    typeInto(login->field("name"), name);
    typeInto(login->field("newPin"), pin);
    typeInto(login->field("confirmPin"), pin);
    QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
}

// Whether the letter drawn on an operator's badge has its ink in the badge's middle, across and
// down: an Arabic letter placed by its line box stood below the middle where a Latin one did not.
::testing::AssertionResult inkCentred(QWidget* badge) {
    const QImage drawn = badge->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor ground = drawn.pixelColor(drawn.width() / 2, 2 * int(drawn.devicePixelRatio()));
    // Inside the rounded corners; the letter's pixels are those far from the badge's colour.
    const int inset = 4 * int(drawn.devicePixelRatio());
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = inset; y < drawn.height() - inset; ++y) {
        for (int x = inset; x < drawn.width() - inset; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) < 200) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return ::testing::AssertionFailure() << "no letter drawn";
    const double dpr = drawn.devicePixelRatio();
    const double dx = ((left + right + 1) / 2.0 - drawn.width() / 2.0) / dpr, dy = ((top + bottom + 1) / 2.0 - drawn.height() / 2.0) / dpr;
    if (std::abs(dx) > 1.0 || std::abs(dy) > 1.0) return ::testing::AssertionFailure() << "the letter's ink is off the middle by " << dx << "," << dy << " px";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Also registered to run in a real window (see tests/CMakeLists.txt).
TEST(KelvaroApp, FirstStartToASignedInOwnerAndBackThroughTheLogin) {
    TestAppWindow run;
    run.show();
    auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    EXPECT_TRUE(run.window().theme().isDark());
    EXPECT_EQ(run.window().windowTitle(), "Kelvaro");
    EXPECT_EQ(run.window().layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsText(gateway, "Choose a company to open."); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies(); }));
    ASSERT_EQ(gateway->grid()->cards().size(), 1);
    EXPECT_EQ(gateway->grid()->cards()[0]->objectName(), "newCompanyCard");
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsText(gateway, "New company"); }));

    CreateCompanyForm* form = openForm(gateway);
    ASSERT_NE(form, nullptr);
    typeInto(form->nameField(), "Acme");
    EXPECT_EQ(form->currencyField()->currentData().toString(), "SAR");
    form->setStart(QDate(2024, 2, 29));
    EXPECT_EQ(form->endsText(), "Fiscal year ends 2025-02-28");
    form->createButton()->setFocus();
    QTest::keyClick(form->createButton(), Qt::Key_Space);

    auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    const auto companies = run.context().companies().companies();
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].name, "Acme");
    EXPECT_EQ(companies[0].baseCurrencyIsoCode, "SAR");
    const FiscalYear year = run.context().companies().getActiveFiscalYear(companies[0].id);
    EXPECT_EQ(year.startDate.date(), QDate(2024, 2, 29));
    EXPECT_EQ(year.endDate.date(), QDate(2025, 2, 28));
    EXPECT_EQ(year.dbFileName, companies[0].dbFileName);
    AppDatabase& books = *run.context().activeCompany().state().database;
    EXPECT_TRUE(QFileInfo::exists(books.filePath()));
    EXPECT_EQ(QFileInfo(books.filePath()).completeBaseName(), companies[0].dbFileName);
    const auto currency = books.customSelect("SELECT iso_code, symbol, decimal_places FROM currencies");
    ASSERT_EQ(currency.size(), 1u);
    EXPECT_EQ(currency[0].at(0).text(), "SAR");
    EXPECT_EQ(currency[0].at(1).text(), "SAR");
    EXPECT_EQ(currency[0].at(2).integer(), 2);
    EXPECT_EQ(books.customSelect("SELECT id FROM ledger_groups").size(), 5u);

    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsText(login, "Create the first operator"); }));
    createFirstOperator(login, "Sara", "2468");
    auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }));

    // Signing out keeps the company open and asks for a PIN again.
    run.press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid; }));
    ASSERT_EQ(login->operatorCards().size(), 1);
    EXPECT_TRUE(login->operatorCards()[0]->hasFocus());
    QTest::keyClick(login->operatorCards()[0], Qt::Key_Return);
    ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::pin);
    EXPECT_TRUE(login->field("pin")->hasFocus());
    typeInto(login->field("pin"), "1111");
    QTest::keyClick(login->field("pin"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(login->errorText(), "Incorrect PIN");

    login->field("pin")->clear();
    typeInto(login->field("pin"), "2468");
    QTest::keyClick(login->field("pin"), Qt::Key_Return);
    shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);

    // Switching company returns to the gateway, which offers the way back.
    run.press(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->backButton()->isVisible(); }));
    EXPECT_EQ(gateway->backButton()->text(), "Back to Acme");
    EXPECT_FALSE(run.context().activeCompany().state().isOpen());
}

// A new user at the window, keyboard only: Tab to a button and Enter presses it, as Space does.
// Enter in the company name creates nothing; the form is sent with its button.
TEST(KelvaroApp, EnterOnTheFocusedButtonCreatesTheCompanyAndItsFirstOperator) {
    TestAppWindow run;
    run.show();
    auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies(); }));
    ASSERT_TRUE(run.tabTo(gateway->grid()->cards().last()));
    run.press(Qt::Key_Return);
    CreateCompanyForm* form = gateway->form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->nameField()->hasFocus(); }));
    expectEnterPressesEveryButton(gateway, QStringLiteral("the company form"));
    ASSERT_TRUE(form->nameField()->hasFocus());
    run.typeText(QStringLiteral("Acme"));
    run.press(Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(run.context().companies().companies().empty()) << "Enter in the name field does not create";

    ASSERT_TRUE(run.tabTo(form->createButton()));
    run.press(Qt::Key_Return);
    auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_NE(login, nullptr) << "Enter on the focused Create Company creates";
    ASSERT_EQ(run.context().companies().companies().size(), 1u);
    EXPECT_EQ(run.context().companies().companies()[0].name, "Acme");

    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->field("name")->hasFocus(); }));
    run.typeText(QStringLiteral("Sara"));
    ASSERT_TRUE(run.tabTo(login->field("newPin")));
    run.typeText(QStringLiteral("2468"));
    ASSERT_TRUE(run.tabTo(login->field("confirmPin")));
    run.typeText(QStringLiteral("2468"));
    ASSERT_TRUE(run.tabTo(login->button("create")));
    run.press(Qt::Key_Return);
    EXPECT_NE(run.waitFor<AppShell>(KelvaroApp::Page::shell), nullptr) << "Enter on the focused Create signs the owner in";
}

// A company whose books cannot be opened is told what is wrong and keeps a way back; the file is
// left exactly as it was. A missing or empty file is refused on the company list itself; a file
// that SQLite opens and then refuses stops at the sign-in, whose focused button (Enter) or Esc
// returns to the company list.
TEST(KelvaroApp, ACompanyFileThatCannotBeOpenedIsToldWithAKeyboardWayBack) {
    struct Case {
        const char* name;
        const char* arabicName;
        std::function<void(const QString& path)> spoil;
        const char* english;
        bool isRefusedOnTheList;
        Qt::Key back;
    };
    const auto emptied = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    };
    const auto removed = [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); };
    const auto fromANewerVersion = [](const QString& path) {
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        EXPECT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 36", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    };
    const auto damaged = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, 'x'));
    };
    const std::vector<Case> cases = {
        {"empty-file", "الملف الفارغ", emptied, "This year's books file (%1.sqlite) is empty, so it was not opened. Restore the file from a backup.", true, Qt::Key_unknown},
        {"missing-file", "الملف المفقود", removed, "This year's books file (%1.sqlite) is missing, so it was not opened. Restore the file from a backup.", true, Qt::Key_unknown},
        {"newer-file", "ملف الإصدار الأحدث", fromANewerVersion, "The company file was made by a newer version of Kelvaro. Update Kelvaro first.", false, Qt::Key_Escape},
        {"damaged-file", "الملف التالف", damaged, "The company file is damaged, so it cannot be read. Restore it from a backup.", false, Qt::Key_Return},
    };
    for (const QString language : {"en", "ar"}) {
        TestAppWindow run({{LocaleController::kStoreKey, language}});
        run.show();
        settlePreferences(run);
        for (const Case& c : cases) {
            SCOPED_TRACE(language.toStdString() + " " + c.name);
            const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
            // Each case its own company, found by its name once the list holds it.
            const QString companyName =
                language == "en" ? QStringLiteral("Acme ") + QString::fromLatin1(c.name) : QString::fromUtf8(c.arabicName);
            CreatedCompany created =
                run.context().companies().createCompany(companyName, "SAR", "SAR", start, start.addDays(364), std::nullopt);
            const QString path = created.database->filePath();
            created.database.reset();
            c.spoil(path);
            const QDir documents = QFileInfo(path).dir();
            const QStringList before = documents.entryList(QDir::Files, QDir::Name);
            const QByteArray contents = [&] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("absent");
            }();

            auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
            QWidget* card = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (QWidget* shown : gateway->grid()->cards()) {
                    if (shown->accessibleName() == companyName) card = shown;
                }
                return card != nullptr;
            }));
            ASSERT_TRUE(run.tabTo(card));
            run.press(Qt::Key_Return);
            QString sentence = QString::fromLatin1(c.english);
            if (c.isRefusedOnTheList) sentence = sentence.arg(QFileInfo(path).completeBaseName());
            const auto fileIsAsItWas = [&] {
                EXPECT_EQ(documents.entryList(QDir::Files, QDir::Name), before);
                QFile after(path);
                EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("absent"), contents);
            };
            if (c.isRefusedOnTheList) {
                AppMessenger* messenger = AppMessenger::of(gateway);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !messenger->currentText().isEmpty(); }, 5000)) << "nothing was said";
                if (language == "en") {
                    EXPECT_EQ(messenger->currentText(), sentence);
                }
                EXPECT_EQ(run.window().page(), KelvaroApp::Page::gateway) << "the year was opened as new books";
                EXPECT_TRUE(card->hasFocus());
                for (const QString& mode : picturedThemes()) run.shoot(QStringLiteral("gateway-%1-%2-%3").arg(c.name, mode, language));
                messenger->hideCurrent();
                fileIsAsItWas();
                continue;
            }
            auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            ASSERT_NE(login, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::failed; }, 5000))
                << "the sign-in shows " << int(login->mode());
            auto* error = login->findChild<ErrorState*>();
            ASSERT_NE(error, nullptr);
            if (language == "en") {
                EXPECT_EQ(error->message(), sentence);
            }
            QPushButton* back = login->button("backToCompanies");
            ASSERT_NE(back, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return back->hasFocus(); })) << "the way back holds the keyboard";
            for (const QString& mode : picturedThemes()) run.shoot(QStringLiteral("login-%1-%2-%3").arg(c.name, mode, language));
            if (!back->hasFocus()) back->setFocus();
            run.press(c.back);
            EXPECT_NE(run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway), nullptr);
            fileIsAsItWas();
        }
    }
}

// From the keyboard alone: Esc steps back from the PIN to the names and from the names to the
// company list, as Ctrl+Alt+O does; once signed in, the top bar shows the operator's whole name.
TEST(KelvaroApp, TheSignInStepsBackToTheCompanyListAndTheTopBarShowsTheWholeName) {
    for (const QString language : {"en", "ar"}) {
        SCOPED_TRACE(language.toStdString());
        const QString operatorName = language == "en" ? QStringLiteral("Sara Al-Harbi") : QStringLiteral("سارة الحربي");
        TestAppWindow run({{LocaleController::kStoreKey, language}});
        run.show();
        settlePreferences(run);
        run.openCompany("Acme");
        run.context().activeCompany().scope()->operators().createFirstOperator(operatorName, "2468");
        run.context().activeCompany().reset();

        const auto openAcme = [&] {
            auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
            EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies() && gateway->grid()->cards().size() == 2; }));
            EXPECT_TRUE(run.tabTo(gateway->grid()->cards()[0]));
            run.press(Qt::Key_Return);
            auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            EXPECT_TRUE(QTest::qWaitFor([&] { return login && login->mode() == OperatorLoginScreen::Mode::grid; }));
            return login;
        };
        OperatorLoginScreen* login = openAcme();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->operatorCards()[0]->hasFocus(); }));
        run.press(Qt::Key_Return);
        ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::pin);
        run.press(Qt::Key_Escape);
        ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::grid) << "Esc on the PIN goes back to the names";
        EXPECT_TRUE(QTest::qWaitFor([&] { return login->operatorCards()[0]->hasFocus(); }));
        run.press(Qt::Key_Escape);
        auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
        ASSERT_NE(gateway, nullptr) << "Esc on the names goes back to the company list";
        EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->backButton()->isVisible(); }));

        login = openAcme();
        ASSERT_NE(login, nullptr);
        run.press(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_NE(run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway), nullptr) << "Ctrl+Alt+O at the sign-in switches company";

        login = openAcme();
        ASSERT_NE(login, nullptr);
        for (const QString& mode : picturedThemes()) run.shoot(QStringLiteral("login-names-%1-%2").arg(mode, language));
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->operatorCards()[0]->hasFocus(); }));
        run.press(Qt::Key_Return);
        run.typeText("2468");
        run.press(Qt::Key_Return);
        auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
        ASSERT_NE(shell, nullptr);
        // The one eliding label of the bar (it has no meta-object of its own to be found by).
        ElidedLabel* name = nullptr;
        for (StyledLabel* label : shell->statusBar()->findChildren<StyledLabel*>()) {
            if (auto* elided = dynamic_cast<ElidedLabel*>(label)) name = elided;
        }
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->text() == operatorName; })) << name->text().toStdString();
        for (int turn = 0; turn < 4; ++turn) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(name->shownText(), operatorName) << "cut at " << name->width() << " px in a bar " << shell->statusBar()->width()
                                                   << " px wide";
        for (const QString& mode : picturedThemes()) run.shoot(QStringLiteral("signed-in-%1-%2").arg(mode, language));
    }
}

TEST(LockOut, MinutesRoundUpAboveOneMinuteAndTheSentenceCountsThem) {
    const QDateTime t0(QDate(2025, 1, 1), QTime(12, 0));
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(61), t0), 2);
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(60), t0), 1);
    EXPECT_EQ(lockMinutesLeft(t0.addMSecs(60999), t0), 1) << "the fraction of a second is dropped";
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(240), t0), 4);
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(-5), t0), 1);
    const AppLocalizations en = lookupAppLocalizations(QLocale(QLocale::English));
    const AppLocalizations ar = lookupAppLocalizations(QLocale(QLocale::Arabic));
    EXPECT_EQ(lockOutSentence(en, 1), "Too many wrong PINs. Try again in 1 minute, or ask an owner to reset the PIN.");
    EXPECT_EQ(lockOutSentence(en, 4), "Too many wrong PINs. Try again in 4 minutes, or ask an owner to reset the PIN.");
    EXPECT_EQ(lockOutSentence(ar, 1),
              "محاولات كثيرة برقم سري خاطئ. حاول مرة أخرى بعد دقيقة واحدة، أو اطلب من مالك إعادة تعيين الرقم السري.");
    EXPECT_EQ(lockOutSentence(ar, 3),
              "محاولات كثيرة برقم سري خاطئ. حاول مرة أخرى بعد 3 دقائق، أو اطلب من مالك إعادة تعيين الرقم السري.");
}

TEST(OperatorLoginScreen, TheInitialIsTheFirstLetterOfTheTrimmedNameOrAQuestionMark) {
    EXPECT_EQ(OperatorLoginScreen::initialOf("  sara "), "S");
    EXPECT_EQ(OperatorLoginScreen::initialOf("   "), "?");
    EXPECT_EQ(OperatorLoginScreen::initialOf(QStringLiteral("عمر")), QStringLiteral("ع"));
}

TEST(KelvaroApp, AStoredArabicStartsTheWindowRightToLeftAndAnEarlierToggleWins) {
    {
        TestAppWindow run({{LocaleController::kStoreKey, "ar"}});
        run.show();
        settlePreferences(run);
        EXPECT_EQ(run.window().layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(run.window().windowTitle(), "كلفارو");
        EXPECT_EQ(run.window().localizations().localeName(), "ar");
        auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsText(gateway, "اختر شركة لفتحها."); }));
    }
    {
        // The reads are held back until the user has switched both preferences; the stored values
        // are the ones the switches leave.
        TestAppWindow run({{LocaleController::kStoreKey, "en"}, {ThemeModeController::kStoreKey, "dark"}},
                          /*holdReads=*/true);
        run.show();
        run.context().locale().toggle();
        run.context().themeMode().toggle();
        run.store().release();
        settlePreferences(run);
        EXPECT_EQ(run.window().windowTitle(), "كلفارو");
        EXPECT_EQ(run.window().layoutDirection(), Qt::RightToLeft);
        EXPECT_FALSE(run.window().theme().isDark());
        EXPECT_EQ(run.store().read(LocaleController::kStoreKey), QStringLiteral("ar"));
        EXPECT_EQ(run.store().read(ThemeModeController::kStoreKey), QStringLiteral("light"));
    }
}

// The window opens whole on the screen it opens on: at its usual size where the screen's available
// area holds it with its frame, otherwise within that area, the key bar at its foot on the screen.
// Also registered to run in a real window (see tests/CMakeLists.txt), where the screen is the
// virtual X server's.
TEST(KelvaroApp, TheWindowOpensWholeOnTheScreenItOpensOn) {
    for (const auto& [language, mode] : {std::pair{"en", "dark"}, std::pair{"ar", "light"}, std::pair{"en", "light"}, std::pair{"ar", "dark"}}) {
        const std::string look = std::string(language) + " " + mode;
        TestAppWindow run({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
        run.openCompany(QStringLiteral("Acme"));
        CompanyScope& scope = *run.context().activeCompany().scope();
        run.context().operatorSession().signIn(scope.operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468")));
        KelvaroApp& window = run.window();
        window.showOnItsScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << look;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << look;
        auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
        ASSERT_NE(shell, nullptr) << look;
        settlePreferences(run);
        const QRect available = window.screen()->availableGeometry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return available.contains(window.frameGeometry()); }))
            << look << ": the window's frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " at "
            << window.frameGeometry().y() << " on an area " << available.width() << "x" << available.height() << " at " << available.y();
        const QWidget* keys = shell->functionKeyBar();
        ASSERT_TRUE(keys && keys->isVisible()) << look;
        const QRect keyBar(keys->mapToGlobal(QPoint(0, 0)), keys->size());
        EXPECT_TRUE(available.contains(keyBar)) << look << ": the key bar ends at " << keyBar.bottom() << ", the area at " << available.bottom();
        // Where the area holds the usual size with room to spare for any frame.
        if (available.width() >= KelvaroApp::kUsualSize.width() + 64 && available.height() >= KelvaroApp::kUsualSize.height() + 64) {
            EXPECT_EQ(window.size(), KelvaroApp::kUsualSize) << look;
        }
        EXPECT_EQ(shell->isNarrow(), window.width() < AppShell::kNarrowBelow) << look;
        run.shoot(QStringLiteral("window-on-its-screen-%1x%2-%3-%4").arg(available.width()).arg(available.height()).arg(mode, language));
    }
}

// A picture whose name says light or dark comes out in that theme, whatever theme the window was
// in before; a question over the window follows it; a name without a theme leaves the window as it is.
TEST(KelvaroApp, APictureComesOutInTheThemeItsNameSays) {
    QTemporaryDir shots;
    const QByteArray outerShots = qgetenv("KELVARO_SCREENSHOT_DIR");
    qputenv("KELVARO_SCREENSHOT_DIR", shots.path().toUtf8());
    {
        TestAppWindow run;
        run.show();
        settlePreferences(run);
        auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
        const auto isDarkPicture = [&](const QString& name) {
            const QImage picture(shots.filePath(name + ".png"));
            EXPECT_FALSE(picture.isNull()) << name.toStdString();
            return picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0).lightness() < 128;
        };
        struct Shot {
            const char* name;
            bool isOfQuestion;
            bool isDark;
        };
        const std::vector<Shot> shotsInOrder = {
            {"gateway_en_light", false, false},      {"gateway_en_dark", false, true},   {"gateway-light-en", false, false},
            {"gateway_ar_dark_narrow", false, true}, {"gateway_plain", false, true},     {"question_en_light", true, false},
            {"question_en_dark", true, true},        {"gateway_lightly", false, true},
        };
        for (const Shot& shot : shotsInOrder) {
            QWidget* subject = nullptr;
            if (shot.isOfQuestion) {
                subject = ConfirmDialog::ask(gateway, "Delete the draft?", "Cancel", "Delete", {});
                ASSERT_TRUE(QTest::qWaitForWindowExposed(subject));
            }
            run.shoot(shot.name, subject);
            EXPECT_EQ(isDarkPicture(shot.name), shot.isDark) << shot.name;
            if (subject) subject->close();
        }
    }
    if (outerShots.isNull()) qunsetenv("KELVARO_SCREENSHOT_DIR");
    else qputenv("KELVARO_SCREENSHOT_DIR", outerShots);
}

// Pictures of each main state in both themes and both languages, for a person to look at.
TEST(KelvaroApp, ScreenshotsOfEachMainStateInBothThemesAndLanguages) {
    for (const QString language : {"en", "ar"}) {
        const bool english = language == "en";
        for (const QString& mode : picturedThemes()) {
            const QString suffix = mode + "-" + language;
            TestAppWindow run({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            run.show();
            settlePreferences(run);
            const QDateTime start(QDate(2025, 4, 1), QTime(0, 0));
            run.context().companies().createCompany(english ? "Northwind Trading" : "شركة الواحة", "SAR", "SAR", start,
                                                    start.addDays(364), std::nullopt);
            auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
            ASSERT_TRUE(QTest::qWaitFor([&] { return gateway->grid()->cards().size() == 2; }));
            run.shoot("gateway-" + suffix);
            CreateCompanyForm* form = openForm(gateway);
            typeInto(form->nameField(), english ? "Acme" : "أكمي");
            run.shoot("create-form-" + suffix);
            form->createButton()->click();
            auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
            run.shoot("login-first-operator-" + suffix);
            createFirstOperator(login, english ? "Sara" : "سارة", "2468");
            auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
            CompanyScope& scope = *run.context().activeCompany().scope();
            const std::int64_t owner = *run.context().operatorSession().operatorId();
            scope.operators().addOperator(owner, english ? "Omar" : "عمر", "1357", OperatorRole::manager);
            ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }));
            run.press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
            ManageOperatorsScreen* manage = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                manage = qobject_cast<ManageOperatorsScreen*>(shell->activeScreen());
                return manage && manage->rows().size() == 2;
            }));
            run.shoot("manage-operators-" + suffix);
            PinDialog* dialog = showResetPinDialog(run.context(), scope, manage->rows()[1]->op(), manage);
            typeInto(dialog->field("newPin"), "86");
            QTest::keyClick(dialog->field("confirmPin"), Qt::Key_Return);
            run.shoot("pin-dialog-" + suffix, dialog);
            dialog->reject();

            run.context().operatorSession().clear();
            login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid; }));
            run.shoot("login-" + suffix);
            const QList<QWidget*> badges = login->findChildren<QWidget*>(QStringLiteral("initialBadge"));
            EXPECT_EQ(badges.size(), 2) << suffix.toStdString();
            for (QWidget* badge : badges) EXPECT_TRUE(inkCentred(badge)) << suffix.toStdString();
            QTest::keyClick(login->operatorCards()[0], Qt::Key_Return);
            typeInto(login->field("pin"), "0000");
            QTest::keyClick(login->field("pin"), Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !login->errorText().isEmpty(); }, 10000));
            run.shoot("login-wrong-pin-" + suffix);
        }
    }
}
