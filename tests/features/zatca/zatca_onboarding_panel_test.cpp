#include "features/zatca/presentation/zatca_onboarding_panel.h"

#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "features/zatca/presentation/zatca_onboarding_changes.h"
#include "support/test_app_window.h"
#include "support/test_ui_scope.h"
#include "support/zatca_stand_in_onboarding.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace {

// These texts are compared whole with the panel's error text, so a change of wording there has to
// be made here too.
const QString kFillIn = QStringLiteral("Fill in every field except the commercial registration number.");
const QString kDigits = QStringLiteral("The building number must be 4 digits and the postal code 5 digits.");
const QString kChoose = QStringLiteral("Choose at least one invoice type.");

// The panel on its own in a window of the test's, over a company opened by the application with an
// owner signed in, its gateway clients pointed at the stand-in gateway on loopback.
class ZatcaOnboardingPanelTest : public ::testing::Test {
protected:
    // The steps build on each other: scope() needs an active company, signing in needs the
    // operator's id, and the profile has to be in the database before open() waits for a prefilled
    // form.
    ZatcaOnboardingPanelTest() {
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 0));
        const QDateTime last(QDate(2025, 12, 31), QTime(0, 0));
        CreatedCompany created = app_.context().companies().createCompany(QStringLiteral("Acme"), "SAR", "SAR", first, last, std::nullopt);
        companyId_ = created.companyId;
        // release() gives the database up to the shared_ptr, so created no longer owns it and the
        // fixture reaches it through scope() from here on.
        app_.context().activeCompany().setActive(created.companyId, QStringLiteral("Acme"),
                                                 std::shared_ptr<AppDatabase>(created.database.release()), FiscalPeriod{first, last},
                                                 created.fiscalYearId);
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Nora"), QStringLiteral("2468"));
        app_.context().operatorSession().signIn(owner_);
        auto profile = CompanyProfileCompanion::insert();
        // The blanks around the name are there for the trimming check: the field and the stored
        // seller must both read "Acme Trading LLC".
        profile.legalName = QStringLiteral("  Acme Trading LLC ");
        profile.vatRegistrationNumber = QStringLiteral("399999999900003");
        profile.commercialRegistrationNumber = QStringLiteral("1010010000");
        profile.addressLine1 = QStringLiteral("King Fahd Road");
        profile.city = QStringLiteral("Riyadh");
        profile.postalCode = QStringLiteral("12211");
        db().companyProfile().insert(profile);
        // Runs for each request and reads script_ and delayMs_ at that moment, so a test can
        // change either between two requests of the same run.
        gateway_.answerWith([this](const StandInRequest& request) {
            StandInAnswer answer = script_.answer(request);
            answer.delayMs = delayMs_;
            return answer;
        });
        app_.context().setZatcaApiClientOptions({gateway_.baseAddress(), std::chrono::seconds(30), {gateway_.caCertificatePem()}});
    }

    // Dereferences the active company's scope without a check, so it holds only after setActive()
    // in the constructor.
    CompanyScope& scope() { return *app_.context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }
    // Asks the credential store on each call, so it shows what the last run wrote; an empty
    // optional means the company has no record.
    std::optional<ZatcaOnboardingRecord> stored() { return app_.context().zatcaCredentials().read(companyId_); }

    // Can be called again within a test: replacing window_ destroys the old window and the panel
    // inside it, so pointers to the old panel's widgets must not be used afterwards. It returns
    // once the summary is visible and the legal name is filled, which makes it unfit for a record
    // that cannot be read.
    ZatcaOnboardingPanel* open(AppTheme theme = AppTheme::light(), QLocale locale = QLocale(QLocale::English)) {
        panel_ = nullptr;
        window_ = std::make_unique<TestUiScope>(std::move(theme), locale);
        window_->resize(560, 900);
        if (locale.language() == QLocale::Arabic) window_->setLayoutDirection(Qt::RightToLeft);
        window_->setPalette(window_->theme().palette());
        window_->setStyleSheet(window_->theme().styleSheet());
        window_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Counted afresh for each panel, so a close in an earlier run does not show in the checks
        // on this one.
        closed_ = 0;
        panel_ = new ZatcaOnboardingPanel(app_.context(), scope(), [this] { ++closed_; }, window_.get());
        layout->addWidget(panel_);
        window_->show();
        window_->activateWindow();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow. A failed wait is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // Loaded and prefilled.
        EXPECT_TRUE(QTest::qWaitFor([this] { return summary().isVisible() && !field("legalName")->text().isEmpty(); }, 5000));
        return panel_;
    }

    QLineEdit* field(const QString& name) const { return panel_->field(name); }
    QLabel& summary() const { return *panel_->findChild<QLabel*>(QStringLiteral("zatcaOnboardingSummary")); }
    template <class W>
    W* child(const QString& name) const {
        // A miss is reported by name, which helps when an object name in the panel has changed,
        // and null still goes back to the caller.
        W* found = panel_->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // isVisible() is also false while a parent is hidden, so this and existingShown() say
    // something only once the window is shown.
    bool formShown() const { return panel_->findChild<QWidget*>(QStringLiteral("zatcaOnboardingForm"))->isVisible(); }
    bool existingShown() const { return panel_->findChild<QWidget*>(QStringLiteral("zatcaOnboardingExisting"))->isVisible(); }

    // Presses a button from the keyboard: focus, then the space bar.
    static void press(QAbstractButton* button) {
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // the failure recorded.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        // After a dialog closes, the window is active again before a key goes to it.
        button->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(button->window()));
        button->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
    }
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = field(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        // Prefilled fields already hold text, so it is cleared first: typing 1221 as the postal
        // code replaces 12211 instead of adding to it. An empty text leaves the field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeInto(edit, text);
    }
    // Types the details the profile does not give.
    void completeForm() {
        type(QStringLiteral("otp"), QStringLiteral("123456"));
        type(QStringLiteral("industry"), QStringLiteral("Retail"));
        type(QStringLiteral("shortAddress"), QStringLiteral("RRRD2929"));
        // Four digits, as kDigits asks; the postal code 12211 comes from the profile and already
        // has its five.
        type(QStringLiteral("buildingNumber"), QStringLiteral("2322"));
        type(QStringLiteral("district"), QStringLiteral("Al-Olaya"));
    }
    // The box has to be ticked beforehand, since the space bar only toggles it: an unticked box
    // would end up ticked and fail the last check.
    static void untick(QCheckBox* box) {
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_FALSE(box->isChecked());
    }
    // Moves upwards only, one key press for each step. If the box starts above the wanted entry,
    // with a smaller index, no key is sent and the final comparison fails.
    void pickEnvironment(int index) {
        auto* box = child<ChoiceBox>(QStringLiteral("environment"));
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), index);
    }
    // Starts from the keyboard: Enter in the last field typed.
    void startWithEnter() {
        // Needs the form on show and enabled, or the field never gets the focus. It returns
        // straight after the key press, so the caller has to wait: with waitIdle() for a run, or
        // briefly where no run should begin.
        field(QStringLiteral("district"))->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field(QStringLiteral("district"))->hasFocus(); }));
        QTest::keyClick(field(QStringLiteral("district")), Qt::Key_Return);
    }
    // A panel that is not busy passes at once, so this waits only for work that has already begun.
    // It does not tell success from refusal; the checks after it do.
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !panel_->isBusy(); }, 20000)); }
    int auditRows() {
        // COUNT gives one row even when nothing matches, so front() has a row to read and the
        // answer is then 0.
        return static_cast<int>(db().customSelect(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = "
                                                                 "'zatca_onboarding_remove'"))
                                    .front()
                                    .at(0)
                                    .integer());
    }
    void shoot(const QString& name) { app_.shoot(name, window_.get()); }
    // The close cross stands on the title's line: their middles level, whatever the script's height.
    void expectCloseOnTitleLine() const {
        QWidget* title = child<QWidget>(QStringLiteral("zatcaOnboardingTitle"));
        QWidget* close = child<QWidget>(QStringLiteral("zatcaOnboardingClose"));
        // The title and the cross may sit in different parents, so both middles are converted to
        // the panel's coordinates before they are compared.
        const int titleMiddle = title->mapTo(panel_, QRect(QPoint(), title->size()).center()).y();
        const int closeMiddle = close->mapTo(panel_, QRect(QPoint(), close->size()).center()).y();
        // One pixel is allowed for rounding: a widget 24 pixels high has its whole-number middle
        // at 11, one 25 pixels high at 12.
        EXPECT_LE(std::abs(titleMiddle - closeMiddle), 1) << "title middle " << titleMiddle << ", cross middle " << closeMiddle;
    }

    // Declared first and so destroyed last: the window and its panel were built on app_.context()
    // and must be gone before it.
    TestAppWindow app_;
    std::int64_t companyId_ = 0;
    std::int64_t owner_ = 0;
    ZatcaStandInGateway gateway_;
    StandInOnboarding script_;
    // Milliseconds, written over whatever delay the script put in its answer. Raising it stretches
    // the busy state so that a test can watch it.
    int delayMs_ = 0;
    std::unique_ptr<TestUiScope> window_;
    // Owned by window_ as its child widget, so it is never deleted here; open() clears it before
    // the window is replaced.
    ZatcaOnboardingPanel* panel_ = nullptr;
    // The tests expect 1 after a finished run, and 0 after a refused run or a removal.
    int closed_ = 0;
};

TEST_F(ZatcaOnboardingPanelTest, AFullOnboardingFromTheKeyboardStoresTheRecordAndClosesThePanel) {
    open();
    EXPECT_EQ(summary().text(), QStringLiteral("Not onboarded. Invoices are generated without a ZATCA signature and cannot be "
                                               "reported or cleared."));
    // Prefilled from the profile, trimmed; the solution name is the company's; the branch is the city.
    EXPECT_EQ(field("legalName")->text(), QStringLiteral("Acme Trading LLC"));
    EXPECT_EQ(field("vatNumber")->text(), QStringLiteral("399999999900003"));
    EXPECT_EQ(field("crn")->text(), QStringLiteral("1010010000"));
    EXPECT_EQ(field("solutionName")->text(), QStringLiteral("Acme"));
    EXPECT_EQ(field("branchName")->text(), QStringLiteral("Riyadh"));
    EXPECT_EQ(field("city")->text(), QStringLiteral("Riyadh"));
    EXPECT_EQ(field("street")->text(), QStringLiteral("King Fahd Road"));
    EXPECT_EQ(field("postalCode")->text(), QStringLiteral("12211"));
    EXPECT_TRUE(field("otp")->text().isEmpty());
    EXPECT_TRUE(field("industry")->text().isEmpty());
    const QString serial = field("egsSerial")->text();
    // The third part has to be a lower-case version 4 UUID: the fixed 4 and the [89ab] are its
    // version and variant digits. \A and \z make the pattern cover the whole serial.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A1-Kelvaro\\|2-Desktop\\|3-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"))
                    .match(serial)
                    .hasMatch())
        << serial.toStdString();
    auto* environment = child<ChoiceBox>(QStringLiteral("environment"));
    EXPECT_EQ(environment->currentText(), QStringLiteral("Production"));
    EXPECT_EQ(environment->itemText(0), QStringLiteral("Developer portal (testing only)"));

    completeForm();
    pickEnvironment(1);
    // Set before the start so that it covers the whole run: at 150 ms an answer, each step text
    // stays up long enough for the 5 ms sampling below to catch it.
    delayMs_ = 150;
    startWithEnter();
    // Busy: every control is disabled, the close button too, and the steps are told.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel_->isBusy(); }, 2000));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("startOnboarding"))->isEnabled());
    EXPECT_FALSE(field("otp")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("zatcaOnboardingClose"))->isEnabled());
    QStringList steps;
    auto* step = child<QLabel>(QStringLiteral("zatcaOnboardingStep"));
    QElapsedTimer waited;
    waited.start();
    // qWait() runs the event loop, so the run moves on between samples. A text is added only when
    // it differs from the last one, and the time limit ends the loop if the run hangs.
    while (panel_->isBusy() && waited.elapsed() < 20000) {
        if (steps.isEmpty() || steps.last() != step->text()) steps << step->text();
        QTest::qWait(5);
    }
    waitIdle();
    EXPECT_TRUE(steps.contains(QStringLiteral("Requesting the compliance certificate"))) << steps.join(" | ").toStdString();
    // Six because both invoice types are ticked and each has three documents to check: 2 x 3.
    EXPECT_TRUE(steps.contains(QStringLiteral("Running compliance checks: 3 of 6"))) << steps.join(" | ").toStdString();
    EXPECT_TRUE(steps.contains(QStringLiteral("Requesting the production certificate"))) << steps.join(" | ").toStdString();

    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(panel_->errorText().isEmpty());
    const auto record = stored();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->stage, ZatcaOnboardingStage::onboarded);
    EXPECT_EQ(record->environment, ZatcaApiEnvironment::simulation);
    // Both types stayed ticked. The first digit stands for standard invoices and the second for
    // simplified ones: unticking standard gives "0100" in a later test.
    EXPECT_EQ(record->invoiceTypeMap, QStringLiteral("1100"));
    EXPECT_EQ(record->seller.name, QStringLiteral("Acme Trading LLC"));
    EXPECT_EQ(record->seller.crn, QStringLiteral("1010010000"));
    ASSERT_TRUE(record->seller.address.has_value());
    EXPECT_EQ(record->seller.address->buildingNumber, QStringLiteral("2322"));
    // The form and the record name these differently: the district typed by completeForm() is kept
    // as citySubdivision, the postal code as postalZone.
    EXPECT_EQ(record->seller.address->citySubdivision, QStringLiteral("Al-Olaya"));
    EXPECT_EQ(record->seller.address->postalZone, QStringLiteral("12211"));
    EXPECT_EQ(script_.otps, QList<QByteArray>{"123456"});
    EXPECT_EQ(script_.checks, 6);
    // The environment picked in the box has to decide the request path as well, not just the value
    // in the record.
    EXPECT_TRUE(gateway_.requests().front().path.startsWith("/e-invoicing/simulation/"));
    // The panel read the record again on the change notice: the summary says onboarded.
    EXPECT_TRUE(QTest::qWaitFor([this] { return summary().text().startsWith(QStringLiteral("Onboarded with ZATCA (Simulation)")); }, 5000));
}

// The refusal comes before any certificate is issued, so no record is kept and there is nothing to
// resume. The form must come back enabled with the typed code still in it, so that the user can
// correct it and start again.
TEST_F(ZatcaOnboardingPanelTest, AFirstRunRefusedAtTheComplianceCertificateShowsTheFormAgainWithoutTheNote) {
    open();
    completeForm();
    script_.refuseCompliance = true;
    startWithEnter();
    waitIdle();
    EXPECT_EQ(panel_->errorText(),
              QStringLiteral("Onboarding stopped. ZATCA did not issue a compliance certificate. Check the OTP has not expired or been "
                             "used, and that the details match the Fatoora portal. Invalid-OTP: The OTP is not valid"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("zatcaOnboardingError"))->isVisible());
    EXPECT_FALSE(panel_->showsResumableNote());
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(existingShown());
    EXPECT_TRUE(field("otp")->isEnabled());
    EXPECT_EQ(field("otp")->text(), QStringLiteral("123456"));
    EXPECT_EQ(closed_, 0);
    EXPECT_FALSE(stored().has_value());
}

TEST_F(ZatcaOnboardingPanelTest, ARunRefusedAtAComplianceCheckKeepsItsProgressAndResumesWithoutANewCode) {
    open();
    completeForm();
    script_.refuseCheck = 1;
    startWithEnter();
    waitIdle();
    EXPECT_EQ(panel_->errorText(), QStringLiteral("Onboarding stopped. ZATCA refused the standard credit note in the compliance check. "
                                                  "BR-KSA-01: Refused by the stand-in"));
    EXPECT_TRUE(panel_->showsResumableNote());
    EXPECT_EQ(child<QLabel>(QStringLiteral("zatcaOnboardingResumable"))->text(),
              QStringLiteral("Progress so far is kept. Resume when ready. No new OTP is needed."));
    EXPECT_TRUE(existingShown());
    EXPECT_FALSE(formShown());
    EXPECT_EQ(summary().text(), QStringLiteral("Onboarding started but did not finish. Resume to complete it. No new OTP is needed."));
    EXPECT_EQ(child<QLabel>(QStringLiteral("environmentValue"))->text(), QStringLiteral("Production"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("legalNameValue"))->text(), QStringLiteral("Acme Trading LLC"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("vatNumberValue"))->text(), QStringLiteral("399999999900003"));
    ASSERT_TRUE(stored().has_value());
    // The compliance certificate was issued before the checks began, so the record stays at this
    // stage. It is the progress the note speaks of, and what lets the run resume.
    EXPECT_EQ(stored()->stage, ZatcaOnboardingStage::complianceIssued);
    EXPECT_EQ(closed_, 0);

    press(child<QPushButton>(QStringLiteral("resumeOnboarding")));
    waitIdle();
    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(panel_->errorText().isEmpty());
    EXPECT_EQ(stored()->stage, ZatcaOnboardingStage::onboarded);
    // Still one code after two runs: the resumed run sent none of its own.
    EXPECT_EQ(script_.otps.size(), 1);
    // Two checks of the first run, then all three standard and three simplified from the first again.
    EXPECT_EQ(script_.checks, 2 + 6);
}

TEST_F(ZatcaOnboardingPanelTest, RemovalAsksFirstAndOnlyTheDangerButtonRemoves) {
    open();
    completeForm();
    startWithEnter();
    waitIdle();
    ASSERT_EQ(stored()->stage, ZatcaOnboardingStage::onboarded);
    // Reopened as the host would after the panel closed: an onboarded record offers only removal.
    open();
    // open() waits for the summary and the prefilled name, not for this view, so the view gets a
    // wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([this] { return existingShown(); }, 5000));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("resumeOnboarding"))->isVisible());
    auto* remove = child<QPushButton>(QStringLiteral("removeOnboarding"));
    // Read before the removal, to show at the end that the form offers the same serial once the
    // record is gone.
    const QString typedSerial = field("egsSerial")->text();

    // The question is a window of its own and not found under the panel, so the search goes
    // through the application's top-level widgets. The visibility test passes over a dialog that
    // has closed but still exists, which matters for the second press.
    const auto dialog = [] {
        ConfirmDialog* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if ((found = qobject_cast<ConfirmDialog*>(w)) && found->isVisible()) return true;
                return false;
            },
            3000));
        return found;
    };
    press(remove);
    ConfirmDialog* asked = dialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->windowTitle(), QStringLiteral("Remove ZATCA onboarding?"));
    EXPECT_EQ(asked->message(), QStringLiteral("This deletes the company's ZATCA certificates and signing key from this computer. "
                                               "Invoices already submitted are not affected. Onboarding again needs a new OTP from the "
                                               "Fatoora portal."));
    EXPECT_EQ(asked->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(asked->confirmButton()->text(), QStringLiteral("Remove onboarding"));
    EXPECT_EQ(asked->focusWidget(), asked->cancelButton()) << "deleting the certificates starts on Cancel";
    QTest::keyClick(asked, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked->isVisible(); }, 3000));
    // Gives a removal started by mistake time to happen; without the wait, the two checks below
    // could pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(stored().has_value());
    EXPECT_EQ(auditRows(), 0);
    // The window active again, the keyboard is back on the button that asked.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_TRUE(remove->hasFocus()) << "Esc on the question left the keyboard on "
                                    << (window_->focusWidget() ? window_->focusWidget()->objectName().toStdString() : std::string("nothing"));

    press(remove);
    asked = dialog();
    ASSERT_NE(asked, nullptr);
    // The focus starts on Cancel, so it has to be moved first, or the space bar would answer no.
    asked->confirmButton()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked->confirmButton()->hasFocus(); }));
    QTest::keyClick(asked->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return formShown(); }, 5000));
    waitIdle();
    EXPECT_FALSE(stored().has_value());
    // One row for one removal: the question answered with Esc left none.
    EXPECT_EQ(auditRows(), 1);
    EXPECT_TRUE(panel_->errorText().isEmpty());
    EXPECT_EQ(field("egsSerial")->text(), typedSerial);
    EXPECT_EQ(closed_, 0);
    // Onboarding again starts from the form shown, with the keyboard in it.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // It is not enough that the window has a focus widget: it must be visible and lie inside the
    // form, not in the view that was just hidden.
    const auto inTheForm = [this] {
        QWidget* focus = window_->focusWidget();
        return focus && focus->isVisible() && panel_->findChild<QWidget*>(QStringLiteral("zatcaOnboardingForm"))->isAncestorOf(focus);
    };
    EXPECT_TRUE(QTest::qWaitFor(inTheForm, 3000)) << "the removal left the keyboard on "
                                                  << (window_->focusWidget() ? window_->focusWidget()->objectName().toStdString() : std::string("nothing"));
}

TEST_F(ZatcaOnboardingPanelTest, TheFormsChecksComeInTheirOrderAndSendNothing) {
    struct Case {
        const char* name;
        // Runs after completeForm(), so each case spoils a form that would otherwise start a run.
        std::function<void()> change;
        QString message;
    };
    // Two cases break two rules at once to pin the order. A blank OTP with building number 12
    // gives kFillIn, and no ticked type with 12345 gives kChoose, so both of those checks come
    // before the one on digits.
    const std::vector<Case> cases{
        {"a blank industry", [this] { type("industry", "   "); }, kFillIn},
        {"a blank OTP though the building number is wrong too",
         [this] {
             type("otp", "");
             type("buildingNumber", "12");
         },
         kFillIn},
        {"a five-digit building number", [this] { type("buildingNumber", "12345"); }, kDigits},
        {"a four-digit postal code", [this] { type("postalCode", "1221"); }, kDigits},
        {"letters in the building number", [this] { type("buildingNumber", "12a4"); }, kDigits},
        {"no invoice type though the building number is wrong",
         [this] {
             type("buildingNumber", "12345");
             untick(child<QCheckBox>(QStringLiteral("issuesStandard")));
             untick(child<QCheckBox>(QStringLiteral("issuesSimplified")));
         },
         kChoose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that neither the fields nor the error text of the last one
        // carry over.
        open();
        completeForm();
        c.change();
        startWithEnter();
        // There is no run to wait for, so a short pause lets one that started by mistake show
        // itself as busy or as a request.
        QTest::qWait(30);
        EXPECT_EQ(panel_->errorText(), c.message);
        EXPECT_FALSE(panel_->isBusy());
        EXPECT_FALSE(panel_->showsResumableNote());
    }
    // The same refusal in Arabic.
    open(AppTheme::light(), QLocale(QLocale::Arabic));
    // Fields are found by object name, not by label, so the same steps serve the Arabic panel.
    completeForm();
    type("industry", "");
    startWithEnter();
    QTest::qWait(30);
    EXPECT_EQ(panel_->errorText(), QStringLiteral("املأ جميع الحقول عدا رقم السجل التجاري."));
    // open() does not reset the gateway, so this covers all seven attempts: the six cases and the
    // Arabic one.
    EXPECT_TRUE(gateway_.requests().empty());
}

TEST_F(ZatcaOnboardingPanelTest, OnlySimplifiedTickedSendsTypeZeroOneAndABlankCrnSendsNone) {
    open();
    completeForm();
    // Blanks only, in the one field that kFillIn exempts: the run goes ahead, and the record must
    // hold no number instead of a blank one.
    type("crn", "   ");
    untick(child<QCheckBox>(QStringLiteral("issuesStandard")));
    // Stopping at the first check is enough here: the record is already stored by then, and the
    // error names the document that was checked first.
    script_.refuseCheck = 0;
    startWithEnter();
    waitIdle();
    const auto record = stored();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->invoiceTypeMap, QStringLiteral("0100"));
    EXPECT_FALSE(record->seller.crn.has_value());
    // The error names the first simplified document, the first one checked.
    EXPECT_TRUE(panel_->errorText().contains(QStringLiteral("simplified tax invoice"))) << panel_->errorText().toStdString();
}

// The form is complete, so its own checks let the start through and the operator's role is what
// stops it. The message opens like that of any stopped run, but no request goes out and no record
// is stored.
TEST_F(ZatcaOnboardingPanelTest, AnAccountantIsRefusedBeforeAnythingIsSent) {
    const std::int64_t accountant =
        scope().operators().addOperator(owner_, QStringLiteral("Adel"), QStringLiteral("1357"), OperatorRole::accountant);
    app_.context().operatorSession().signIn(accountant);
    open();
    completeForm();
    startWithEnter();
    waitIdle();
    EXPECT_TRUE(panel_->errorText().startsWith(QStringLiteral("Onboarding stopped. "))) << panel_->errorText().toStdString();
    EXPECT_TRUE(panel_->errorText().contains(QStringLiteral("set up or remove ZATCA onboarding"))) << panel_->errorText().toStdString();
    EXPECT_FALSE(panel_->showsResumableNote());
    EXPECT_TRUE(formShown());
    EXPECT_TRUE(gateway_.requests().empty());
    EXPECT_FALSE(stored().has_value());
}

TEST_F(ZatcaOnboardingPanelTest, ARecordThatCannotBeReadShowsTheErrorViewAndNoForm) {
    // Put straight into the secret store under this company's key, past the credential store, so
    // that the panel finds an entry that is not a usable record.
    app_.context().secretStore().write(SecureZatcaCredentialStore::key(companyId_), QStringLiteral("{\"v\":2}"));
    // Built by hand because open() waits for the summary and a prefilled legal name, and the
    // summary stays hidden here.
    window_ = std::make_unique<TestUiScope>();
    auto* layout = new QVBoxLayout(window_.get());
    panel_ = new ZatcaOnboardingPanel(app_.context(), scope(), [this] { ++closed_; }, window_.get());
    layout->addWidget(panel_);
    window_->show();
    ErrorState* error = nullptr;
    // The error view may not exist until loading has failed, so it is looked up again at each try
    // and the pointer kept for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (error = panel_->findChild<ErrorState*>()) != nullptr && error->isVisible(); }, 5000));
    EXPECT_FALSE(error->message().isEmpty());
    EXPECT_FALSE(summary().isVisible());
    EXPECT_FALSE(panel_->findChild<QWidget*>(QStringLiteral("zatcaOnboardingForm"))->isVisible());
    // Nothing was repaired or removed.
    EXPECT_EQ(app_.context().secretStore().read(SecureZatcaCredentialStore::key(companyId_)), QStringLiteral("{\"v\":2}"));
}

TEST_F(ZatcaOnboardingPanelTest, ScreenshotsOfEveryStateInBothLanguagesAndThemes) {
    struct Look {
        const char* name;
        AppTheme theme;
        QLocale locale;
        // The text of the first step in the look's language; seeing it means that the run has
        // begun and can be photographed.
        QString running;
    };
    const std::vector<Look> looks{
        {"en_light", AppTheme::light(), QLocale(QLocale::English), QStringLiteral("Requesting the compliance certificate")},
        {"en_dark", AppTheme::dark(), QLocale(QLocale::English), QStringLiteral("Requesting the compliance certificate")},
        {"ar_light", AppTheme::light(), QLocale(QLocale::Arabic), QStringLiteral("جارٍ طلب شهادة الامتثال")},
        {"ar_dark", AppTheme::dark(), QLocale(QLocale::Arabic), QStringLiteral("جارٍ طلب شهادة الامتثال")},
    };
    script_.refuseCheck = 0;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // The previous look left an unfinished record, and with it the panel would open on the
        // existing view instead of the form.
        app_.context().zatcaCredentials().remove(companyId_);
        // refuseCheck stays 0 for the whole loop, so the count goes back to 0 too, for the first
        // check of each run to be the one refused.
        script_.checks = 0;
        open(look.theme, look.locale);
        completeForm();
        shoot(QStringLiteral("zatca_onboarding_form_%1").arg(QLatin1String(look.name)));
        expectCloseOnTitleLine();
        // Holds the first answer back long enough for the running state to be seen and its
        // screenshot taken.
        delayMs_ = 600;
        startWithEnter();
        ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(QStringLiteral("zatcaOnboardingStep"))->text() == look.running; }, 5000));
        shoot(QStringLiteral("zatca_onboarding_running_%1").arg(QLatin1String(look.name)));
        // The rest of the run needs no watching, so later requests are answered without delay.
        delayMs_ = 0;
        waitIdle();
        ASSERT_TRUE(panel_->showsResumableNote());
        shoot(QStringLiteral("zatca_onboarding_error_%1").arg(QLatin1String(look.name)));
        // No small vowel marks in the note: over this face's letters they read as dots ("حُفظ" as "خفظ").
        const QString note = child<QLabel>(QStringLiteral("zatcaOnboardingResumable"))->text();
        EXPECT_FALSE(note.contains(QRegularExpression(QStringLiteral("[\\x{064B}-\\x{0652}]")))) << note.toStdString();
        // The existing view as it opens afresh, without an error.
        open(look.theme, look.locale);
        // The refused run above left its record behind, and that is why a fresh panel opens on
        // this view.
        ASSERT_TRUE(QTest::qWaitFor([this] { return existingShown(); }, 5000));
        shoot(QStringLiteral("zatca_onboarding_existing_%1").arg(QLatin1String(look.name)));
        expectCloseOnTitleLine();
    }
}

}  // namespace
