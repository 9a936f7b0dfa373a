#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/company/presentation/create_company_form.h"
#include "features/operators/presentation/lock_out.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QDateTime now() { return QDateTime(QDate(2025, 6, 15), QTime(10, 0)); }

// A window of its own over temporary folders, with the preferences given as stored.
class AppRun {
public:
    explicit AppRun(QMap<QString, QString> stored = {}, bool holdReads = false) {
        auto store = std::make_unique<InMemorySecureStore>(std::move(stored), holdReads);
        store_ = store.get();
        context_ = std::make_unique<AppContext>(temp_.folders(), std::move(store), now);
        window_ = std::make_unique<KelvaroApp>(*context_);
    }
    ~AppRun() {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void show() {
        window_->resize(1100, 760);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void settlePreferences() {
        context_->uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        QTest::qWait(250);  // the theme change animates
    }
    template <class Screen>
    Screen* waitFor(KelvaroApp::Page page) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->page() == page; }, 10000));
        auto* screen = qobject_cast<Screen*>(window_->currentScreen());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(50);
        window_->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    AppContext& context() { return *context_; }
    KelvaroApp& window() { return *window_; }
    InMemorySecureStore& store() { return *store_; }

private:
    TempFolders temp_;
    InMemorySecureStore* store_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<KelvaroApp> window_;
};

void type(QWidget* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

CreateCompanyForm* openForm(CompanySetupScreen* gateway) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies(); }));
    QWidget* card = gateway->grid()->cards().last();
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    return gateway->form();
}

}  // namespace

TEST(KelvaroApp, FirstStartToASignedInOwnerAndBackThroughTheLogin) {
    AppRun run;
    run.show();
    auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    EXPECT_TRUE(run.window().theme().isDark());
    EXPECT_EQ(run.window().windowTitle(), "Kelvaro");
    EXPECT_EQ(run.window().layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(gateway->findChild<QLabel*>() != nullptr);
    const auto labels = gateway->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Choose a company to open."; }));

    CreateCompanyForm* form = openForm(gateway);
    ASSERT_NE(form, nullptr);
    type(form->nameField(), "Acme");
    EXPECT_EQ(form->currencyField()->currentData().toString(), "SAR");
    form->setStart(QDate(2024, 2, 29));
    EXPECT_EQ(form->endsText(), "Fiscal year ends 2025-02-28");
    form->createButton()->setFocus();
    QTest::keyClick(form->createButton(), Qt::Key_Space);

    auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    const auto companies = run.context().companies().companies();
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].name, "Acme");
    const FiscalYear year = run.context().companies().getActiveFiscalYear(companies[0].id);
    EXPECT_EQ(year.startDate.date(), QDate(2024, 2, 29));
    EXPECT_EQ(year.endDate.date(), QDate(2025, 2, 28));
    EXPECT_TRUE(QFileInfo::exists(run.context().activeCompany().state().database->filePath()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
    type(login->field("name"), "Sara");
    type(login->field("newPin"), "2468");
    type(login->field("confirmPin"), "2468");
    QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
    auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);

    // Signing out keeps the company open and asks for a PIN again.
    QTest::mouseClick(shell->signOutButton(), Qt::LeftButton);
    login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid; }));
    ASSERT_EQ(login->operatorCards().size(), 1);
    EXPECT_TRUE(login->operatorCards()[0]->hasFocus());
    QTest::keyClick(login->operatorCards()[0], Qt::Key_Return);
    ASSERT_EQ(login->mode(), OperatorLoginScreen::Mode::pin);
    EXPECT_TRUE(login->field("pin")->hasFocus());
    type(login->field("pin"), "1111");
    QTest::keyClick(login->field("pin"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(login->errorText(), "Incorrect PIN");
    EXPECT_EQ(login->field("pin")->text(), "1111") << "the field keeps what was typed";

    login->field("pin")->clear();
    type(login->field("pin"), "2468");
    QTest::keyClick(login->field("pin"), Qt::Key_Return);
    shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);

    // Switching company returns to the gateway, which offers the way back.
    QTest::mouseClick(shell->switchCompanyButton(), Qt::LeftButton);
    gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateway->backButton()->isVisible(); }));
    EXPECT_EQ(gateway->backButton()->text(), "Back to Acme");
}

TEST(KelvaroApp, RepeatedWrongPinsLockTheOperatorOut) {
    AppRun run;
    run.show();
    auto created = run.context().companies().createCompany("Acme", "SAR", "SAR", now(), now().addDays(364), std::nullopt);
    run.context().activeCompany().setActive(created.companyId, "Acme",
                                            std::shared_ptr<AppDatabase>(created.database.release()), {}, created.fiscalYearId);
    auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
    type(login->field("name"), "Sara");
    type(login->field("newPin"), "2468");
    type(login->field("confirmPin"), "2468");
    QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
    run.waitFor<AppShell>(KelvaroApp::Page::shell);
    run.context().operatorSession().clear();
    login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid; }));
    QTest::keyClick(login->operatorCards()[0], Qt::Key_Space);

    QString last;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        login->field("pin")->clear();
        type(login->field("pin"), "0000");
        QTest::keyClick(login->field("pin"), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->button("logIn")->isEnabled(); }, 10000));
        last = login->errorText();
    }
    EXPECT_TRUE(last.startsWith("Too many wrong PINs. Try again in ")) << last.toStdString();
    EXPECT_TRUE(last.endsWith(", or ask an owner to reset the PIN.")) << last.toStdString();
    run.shoot(QStringLiteral("login-locked-dark-en"));
}

TEST(LockOut, MinutesRoundUpAboveOneMinuteAndTheSentenceCountsThem) {
    const QDateTime t0(QDate(2025, 1, 1), QTime(12, 0));
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(61), t0), 2);
    EXPECT_EQ(lockMinutesLeft(t0.addSecs(60), t0), 1);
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

TEST(KelvaroApp, AStoredArabicStartsTheWindowRightToLeftAndAnEarlierToggleWins) {
    {
        AppRun run({{LocaleController::kStoreKey, "ar"}});
        run.show();
        run.settlePreferences();
        EXPECT_EQ(run.window().layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(run.window().windowTitle(), "كلفارو");
        EXPECT_EQ(run.window().localizations().localeName(), "ar");
    }
    {
        AppRun run({{LocaleController::kStoreKey, "ar"}, {ThemeModeController::kStoreKey, "dark"}}, /*holdReads=*/true);
        run.show();
        run.context().themeMode().toggle();
        run.store().release();
        run.settlePreferences();
        EXPECT_EQ(run.window().windowTitle(), "كلفارو") << "the stored language applies";
        EXPECT_FALSE(run.window().theme().isDark()) << "the toggle made before the read wins";
        EXPECT_EQ(run.store().read(ThemeModeController::kStoreKey), QStringLiteral("light"));
    }
}

TEST(KelvaroApp, ScreenshotsOfEachMainStateInBothThemesAndLanguages) {
    if (qEnvironmentVariableIsEmpty("KELVARO_SCREENSHOT_DIR")) GTEST_SKIP() << "KELVARO_SCREENSHOT_DIR is not set";
    for (const QString language : {"en", "ar"}) {
        for (const QString mode : {"dark", "light"}) {
            const QString suffix = mode + "-" + language;
            AppRun run({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            run.show();
            run.settlePreferences();
            auto created = run.context().companies().createCompany(language == "en" ? "Northwind Trading" : "شركة الواحة",
                                                                   "SAR", "SAR", now(), now().addDays(364), std::nullopt);
            created.database.reset();
            auto* gateway = run.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
            ASSERT_TRUE(QTest::qWaitFor([&] { return gateway->grid()->cards().size() == 2; }));
            run.shoot("gateway-" + suffix);
            CreateCompanyForm* form = openForm(gateway);
            type(form->nameField(), language == "en" ? "Acme" : "أكمي");
            run.shoot("create-form-" + suffix);
            form->createButton()->click();
            auto* login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::createFirst; }));
            run.shoot("login-first-operator-" + suffix);
            type(login->field("name"), language == "en" ? "Sara" : "سارة");
            type(login->field("newPin"), "2468");
            type(login->field("confirmPin"), "2468");
            QTest::keyClick(login->field("confirmPin"), Qt::Key_Return);
            run.waitFor<AppShell>(KelvaroApp::Page::shell);
            run.context().operatorSession().clear();
            login = run.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
            ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid; }));
            run.shoot("login-" + suffix);
        }
    }
}
