/*
 * Drives the e-invoice screen by keyboard in a real window and compares what it shows with what
 * the company's database holds. The fixture opens a company and signs in an owner; a test then
 * posts vouchers with sale(), may call onboard(), and calls open() to build the window, after
 * which openForm(), typeIn() and press() act as a user would. Results are read from labels by
 * object name, from the panel mode and from the stored invoices. Much of the screen fills in after
 * it is shown, so checks wait with a time limit. Widget pointers last only until the next open().
 * A few tests stand outside the fixture: typed-line arithmetic, label wording, and the screen
 * inside the full application shell.
 */
#include "features/zatca/presentation/zatca_invoice_screen.h"

#include "core/preferences/secure_ui_preference_store.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/qr_code_view.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/zatca/presentation/typed_invoice_line.h"
#include "features/zatca/presentation/zatca_generate_invoice_form.h"
#include "features/zatca/presentation/zatca_onboarding_changes.h"
#include "support/external_tool.h"
#include "support/test_app_window.h"
#include "support/test_ui_scope.h"
#include "support/zatca_fixtures.h"
#include "support/zatca_stand_in_gateway.h"
#include "features/reports/report_layout_checks.h"

#include <QScrollArea>
#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each typed line's amounts in halalas (two decimal places); none where the line cannot be read.
TEST(TypedInvoiceLineTest, AmountsFollowTheTypedTexts) {
    // Total and VAT are optional separately because a bad rate loses only the VAT, while a bad
    // quantity or price loses both.
    struct Case {
        const char* quantity;
        const char* unitPrice;
        const char* rate;
        std::optional<int> total;
        std::optional<int> vat;
    };
    // Amounts are quantity × price × 100, then the rate: 1,000 × 2.50 is 2500.00, so 250000
    // halalas, and 15 % of that is 37500. For 50.255 the exact total is 5025.5 halalas, which
    // becomes 5026, and its VAT of about 753.9 becomes 754. For 0.5 × 0.01 the total is half a
    // halala and becomes 1, while its VAT, well under half a halala, becomes 0.
    const std::vector<Case> cases = {
        {"1", "0", "15", 0, 0},                      // the starting row is valid and worth nothing
        {"1,000", "2.50", "15", 250000, 37500},      // grouping comma in the quantity
        {"١٠٠٠", "2.50", "١٥", 250000, 37500},        // Arabic-Indic digits in quantity and rate
        {"1", "50.255", "15", 5026, 754},            // the price rounds half up to the currency's places
        {"0.5", "0.01", "15", 1, 0},                 // half a halala rounds up to one
        {"3", "10", "0", 3000, 0},                   // 0 % and 100 % are rates
        {"1", "10", "100", 1000, 1000},
        {"0", "5", "15", std::nullopt, std::nullopt}, // a quantity must be above zero
        {"-1", "5", "15", std::nullopt, std::nullopt},
        {"2", "-1", "15", std::nullopt, std::nullopt}, // a negative or unreadable price
        {"2", "ten", "15", std::nullopt, std::nullopt},
        {"1", "10", "100.5", 1000, std::nullopt},    // a rate outside 0 to 100 leaves the total
        {"1", "10", "-1", 1000, std::nullopt},
        {"1", "10", "1e2", 1000, std::nullopt},      // only plain decimals
        {"1", "10", "", 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        // The fields are given in the order description, quantity, unit price, rate. The texts go
        // through fromUtf8 because some hold Arabic-Indic digits, which a Latin-1 conversion would
        // garble.
        const TypedInvoiceLine line{QStringLiteral("Item"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.unitPrice),
                                    QString::fromUtf8(c.rate)};
        const std::optional<BigInt> total = line.lineTotalMinor(2);
        const std::optional<BigInt> vat = line.vatAmountMinor(2);
        // Set before the checks so that a failure names the row of the table it came from.
        SCOPED_TRACE(std::string(c.quantity) + " × " + c.unitPrice + " at " + c.rate);
        // Presence is compared first and reports a mismatch by itself; the values are compared
        // only when both exist, since reading an empty optional is undefined.
        EXPECT_EQ(total.has_value(), c.total.has_value());
        if (total && c.total) {
            EXPECT_EQ(*total, *c.total);
        }
        EXPECT_EQ(vat.has_value(), c.vat.has_value());
        if (vat && c.vat) {
            EXPECT_EQ(*vat, *c.vat);
        }
    }
    // Only the quantity is filled in, so it must be readable without the other texts. 1,000 pieces
    // times 1,000,000 millionths gives 1000000000.
    EXPECT_EQ(*TypedInvoiceLine({{}, QStringLiteral("1,000"), {}, {}}).quantityMillionths(), BigInt(1000000000));
}

TEST(ZatcaChainLabelTest, UnknownAndMissingChainsReadAsUnrecorded) {
    const AppLocalizations english = lookupAppLocalizations(QLocale(QLocale::English));
    EXPECT_EQ(zatcaChainLabel(english, QStringLiteral("unrecorded")), "Not recorded: made by an earlier version");
    // An empty chain text must read just like the stored word "unrecorded", not come out as a
    // blank label.
    EXPECT_EQ(zatcaChainLabel(english, QString()), "Not recorded: made by an earlier version");
    EXPECT_EQ(zatcaChainLabel(english, QStringLiteral("none")), "None: made without a certificate");
    EXPECT_EQ(zatcaChainLabel(lookupAppLocalizations(QLocale(QLocale::Arabic)), QStringLiteral("developerPortal")),
              "بوابة المطورين (للاختبار فقط)");
    // A whole number is written without a decimal point, and a fraction without padding zeros.
    EXPECT_EQ(zatcaPlainNumber(2), "2");
    EXPECT_EQ(zatcaPlainNumber(0.125), "0.125");
}

// The screen in a window of the test's over a company opened by the application, with an owner
// signed in and a customer, a sales ledger and an output VAT ledger to sell with.
class ZatcaInvoiceScreenTest : public ::testing::Test {
protected:
    // The order matters: scope() can be used only once a company is open, and the operator must
    // exist in that company before signing in. The ledgers come last because they need the
    // currency's id.
    ZatcaInvoiceScreenTest() {
        app_.openCompany(QStringLiteral("Acme"));
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Nora"), QStringLiteral("2468"));
        app_.context().operatorSession().signIn(owner_);
        currency_ = db().currencies().selectOne()->id;
        const auto group = [this](const char* name) {
            // The named group has to exist in the newly opened company, because front() on an
            // empty result is undefined.
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        customer_ = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Al Noor Trading"), group("Assets"), currency_));
        sales_ = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Consulting income"), group("Income"), currency_));
        vat_ = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("VAT output"), group("Liabilities"), currency_));
    }
    // The window goes first, then the deletions Qt had put off are carried out at once. Left to
    // the members' own destruction, widgets waiting for deleteLater() could outlive the
    // application context and company they were built on.
    ~ZatcaInvoiceScreenTest() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Valid only while a company is open; the constructor sees to that before anything else calls
    // it.
    CompanyScope& scope() { return *app_.context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }

    // A posted sale of `net` halalas at 15 %; without VAT detail its lines carry no treatment. A
    // credit note posts the same lines the other way round.
    std::int64_t sale(const QString& number, std::int64_t net, bool vatDetail = true, int day = 10,
                      VoucherType type = VoucherType::sales) {
        // The day sets the voucher's place in the form's list, which runs from newest to oldest,
        // so tests choose days to decide which voucher is offered first.
        auto holder = VouchersCompanion::insert(type, number, QDateTime(QDate(2025, 6, day), QTime(9, 30)), VoucherStatus::posted);
        holder.vatDetailRecorded = vatDetail;
        holder.partyLedgerId = customer_;
        const std::int64_t id = db().vouchers().insert(holder);
        // Integer division drops any fraction of a halala. The nets used here divide evenly, for
        // example 100000 × 15 / 100 = 15000.
        const std::int64_t vat = net * 15 / 100;
        const int sign = type == VoucherType::creditNote ? -1 : 1;
        // The signed amounts of a voucher add up to zero. A sale of 100000 posts +115000 to the
        // customer, -100000 to sales and -15000 to VAT; a credit note flips every sign. The
        // customer's entry is passed no role, so it stays without VAT marks even when detail is
        // recorded.
        const auto entry = [&](std::int64_t ledger, std::int64_t amount, std::optional<VatLineRole> role) {
            auto e = VoucherEntriesCompanion::insert(id, ledger, sign * amount, currency_);
            if (vatDetail && role) {
                e.vatRole = role;
                e.vatTreatment = VatTreatment::standardRated;
                e.vatRatePercent = 15.0;
            }
            db().voucherEntries().insert(e);
        };
        entry(customer_, net + vat, std::nullopt);
        entry(sales_, -net, VatLineRole::taxable);
        entry(vat_, -vat, VatLineRole::vat);
        return id;
    }

    // The company onboarded for simplified and standard invoices with the fixture's key and
    // certificate, written straight into the secret store as onboarding would leave it.
    void onboard(ZatcaApiEnvironment environment = ZatcaApiEnvironment::production) {
        const auto& material = zatca_fixtures::OpenSslMaterial::instance();
        // The certificate's Base64 text is encoded in Base64 a second time here. Passing it on
        // with a single encoding would not be the form this record holds.
        const ZatcaCsid csid{QStringLiteral("1"), QString::fromLatin1(material.certificateBase64().toLatin1().toBase64()),
                             QStringLiteral("secret")};
        ZatcaOnboardingRecord record;
        record.environment = environment;
        record.stage = ZatcaOnboardingStage::onboarded;
        record.seller = {QStringLiteral("Acme Trading Co"), QStringLiteral("300000000000003"), QStringLiteral("1010010000"),
                         zatca_fixtures::address(QStringLiteral("King Fahd Road"))};
        // The test for an onboarding limited to standard invoices replaces this value with "1000"
        // and expects a simplified invoice to be refused.
        record.invoiceTypeMap = QStringLiteral("1100");
        record.privateKeyPem = QString::fromLatin1(material.file(QStringLiteral("key.pem")));
        // One credential fills both the compliance and the production place, so the two cannot be
        // told apart in these tests.
        record.complianceCsid = csid;
        record.productionCsid = csid;
        record.updatedAt = QDateTime(QDate(2025, 6, 1), QTime(8, 0), QTimeZone::utc());
        app_.context().zatcaCredentials().write(*scope().state().companyId, record);
        // Announced after the write, so that a screen already open finds the new record when it
        // looks. The last test depends on this: it onboards while the screen is shown and waits
        // for the status sentence to change.
        app_.context().zatcaOnboardingChanges().announce(*scope().state().companyId);
    }

    ZatcaInvoiceScreen* open(AppTheme theme = AppTheme::light(), QLocale locale = QLocale(QLocale::English)) {
        // The old window goes before the new one is made, taking its screen along. Pointers
        // obtained from child(), openForm() or an earlier open() must not be used after this.
        window_.reset();
        window_ = TestUiScope::dressed(std::move(theme), locale, QSize(1100, 760));
        screen_ = new ZatcaInvoiceScreen(app_.context(), scope(), window_.get());
        window_->layout()->addWidget(screen_);
        window_->show();
        window_->activateWindow();
        // Keys go to the application's focus widget, and there is none until the window is active.
        // EXPECT is used rather than ASSERT because this function returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // The right-hand panel may not be there as soon as the screen is shown; callers can rely
        // on it once this has passed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->panel() != nullptr; }, 5000));
        return screen_;
    }

    // Sends a key to whatever has the focus in the test's window, as a keyboard would.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // When nothing has the focus the key goes to the window itself, so that its shortcuts and
        // Tab handling still get it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        QTest::keyClick(target, k, modifiers);
    }
    // Moves the focus to `widget` with Tab from where it is, then checks it arrived.
    void tabTo(QWidget* widget) {
        // A failed ASSERT leaves this helper but not the test that called it; the failure is
        // recorded and the caller runs on.
        ASSERT_NE(widget, nullptr);
        // Stops at once if the widget already has the focus, and gives up after 60 presses, so a
        // widget that Tab cannot reach fails the test instead of looping for ever. This makes each
        // use a check of keyboard access as well.
        for (int i = 0; i < 60 && !widget->hasFocus(); ++i) key(Qt::Key_Tab);
        ASSERT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
    }
    // Space presses the focused button. A disabled button takes no focus, so trying to press one
    // fails in tabTo().
    void press(QPushButton* button) {
        tabTo(button);
        key(Qt::Key_Space);
    }
    // Replaces the field's text: select all, delete, then type. An empty text therefore just
    // clears the field.
    void typeIn(const QString& name, const QString& text) {
        auto* edit = child<QLineEdit>(name);
        ASSERT_NE(edit, nullptr);
        tabTo(edit);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        // Characters are sent as text with an unknown key code, because Arabic-Indic digits and
        // the like have no key of their own in this call. The field gets one event per character,
        // so whatever it does on each edit runs as it would under a user's typing.
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Waits up to five seconds for a widget of this type and name that is also visible. On a
    // timeout the failure is recorded, and the result is null if no such widget exists or the
    // hidden widget if it does. To check that something is absent or hidden, use findChild
    // directly, since this would wait and then fail.
    template <class W>
    W* child(const QString& name) {
        W* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = screen_->findChild<W*>(name)) != nullptr && found->isVisible(); }, 5000))
            << name.toStdString();
        return found;
    }
    ZatcaGenerateInvoiceForm* openForm() {
        // The focus is put on the screen first because Alt+C must reach it wherever the focus was
        // left by the previous step.
        screen_->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->hasFocus(); }));
        key(Qt::Key_C, Qt::AltModifier);
        // Checked without waiting: the panel has to change while the key is being handled.
        EXPECT_EQ(screen_->panelMode(), ZatcaInvoiceScreen::PanelMode::generate);
        // Gives null when the panel is some other widget, hence the null check on the result here
        // and in many callers.
        auto* form = qobject_cast<ZatcaGenerateInvoiceForm*>(screen_->panel());
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Generates the first listed sale's invoice from the form, for a known seller, and gives its id.
    std::int64_t generateFirstInvoice() {
        // Meant for a company that is not onboarded, where the form asks for the seller's VAT
        // number. An onboarded company shows the seller as a sentence instead.
        openForm();
        typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));
        press(child<QPushButton>(QStringLiteral("generate")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }, 10000));
        // Zero stands for no invoice; callers check the panel mode before they use the id.
        return screen_->selectedId().value_or(0);
    }
    QString text(const QString& name) {
        auto* label = child<QLabel>(name);
        // A missing label gives an empty text, and child() has by then recorded the failure.
        return label ? label->text() : QString();
    }
    // Read from the repository, not from the screen, so that a test can compare what is shown with
    // what was stored.
    std::vector<ZatcaInvoiceListItem> invoices() { return scope().zatcaInvoices().invoiceList(); }
    void shoot(const QString& name) { app_.shoot(name, window_.get()); }

    // Declared first so that it is destroyed last: the window and the ids below depend on the
    // application and its open company.
    TestAppWindow app_;
    std::int64_t owner_ = 0;
    std::int64_t currency_ = 0;
    std::int64_t customer_ = 0;
    std::int64_t sales_ = 0;
    std::int64_t vat_ = 0;
    std::unique_ptr<TestUiScope> window_;
    // Not owned: the window is its parent and deletes it. It is reassigned on each open().
    ZatcaInvoiceScreen* screen_ = nullptr;
};

TEST_F(ZatcaInvoiceScreenTest, GeneratesAnUnsignedInvoiceFromAPostedSaleAndShowsItsScannableQr) {
    // 1,000.00 net plus 150.00 VAT gives the SAR1,150.00 expected below.
    sale(QStringLiteral("S-1"), 100000);
    open();
    EXPECT_EQ(text(QStringLiteral("noInvoices")), "No invoices generated yet");
    EXPECT_EQ(text(QStringLiteral("panelHint")), "Select an invoice to view its QR code and clearance status.");
    // The onboarding state arrives after the screen is shown, so its sentence is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->statusText().startsWith("Not onboarded."); }));

    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("invoiceNumber"))->text(), "S-1") << "the first voucher is chosen by itself";
    EXPECT_EQ(text(QStringLiteral("buyerSentence")),
              "Buyer: Al Noor Trading. No VAT number on file, so this is a simplified invoice.");
    EXPECT_EQ(text(QStringLiteral("taxInclusiveTotal")), "SAR1,150.00");
    typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));
    shoot(QStringLiteral("zatca_generate_form_en_light"));
    press(child<QPushButton>(QStringLiteral("generate")));

    // Both conditions are needed: the detail may be read only when an invoice is selected, and the
    // id is dereferenced below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail && screen_->selectedId(); }, 10000))
        << form->errorText().toStdString();
    const std::vector<ZatcaInvoiceListItem> items = invoices();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(*screen_->selectedId(), items[0].id);
    EXPECT_EQ(items[0].chain, "none");
    EXPECT_EQ(text(QStringLiteral("chain")), "None: made without a certificate");
    EXPECT_EQ(text(QStringLiteral("icv")), "1");
    EXPECT_EQ(text(QStringLiteral("invoiceHash")), items[0].invoiceHash);
    EXPECT_TRUE(text(QStringLiteral("unsignedNote")).startsWith("This invoice was generated before the company was onboarded"));
    // An unsigned invoice has nothing to submit. findChild is used because child() would wait for
    // the button and report its absence as a failure.
    EXPECT_EQ(screen_->findChild<QPushButton*>(QStringLiteral("submitToZatca")), nullptr);
    shoot(QStringLiteral("zatca_list_detail_en_light"));

    // The drawn code is what a phone's scanner reads back: exactly the stored QR text.
    ASSERT_TRUE(items[0].qrCodeBase64.has_value());
    auto* qr = child<QrCodeView>(QStringLiteral("qrCode"));
    ASSERT_NE(qr, nullptr);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    // The widget is saved as it is painted, so the scan covers the drawing, its margins and its
    // contrast, not just the text handed to it.
    ASSERT_TRUE(qr->grab().save(png));
    // The options turn every symbology off and then QR codes on, and print the bare data without a
    // type prefix. The output ends in a line break, which is trimmed before the comparison.
    const ToolResult scan = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), png});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_EQ(QString::fromLatin1(scan.out).trimmed(), *items[0].qrCodeBase64);

    // The voucher has its e-invoice: the form has nothing left to offer.
    openForm();
    EXPECT_EQ(text(QStringLiteral("noVouchers")), "No posted Sales or Credit Note vouchers are available to invoice.");
    EXPECT_EQ(screen_->panel()->findChild<QPushButton*>(QStringLiteral("generate")), nullptr);
    // A row is reached and opened from the keyboard.
    auto* row = child<QWidget>(QStringLiteral("invoiceRow-%1").arg(items[0].id));
    tabTo(row);
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }));
    EXPECT_EQ(screen_->selectedId(), items[0].id);

    // A change of language rewords the open screen in place.
    window_->setLanguage(QLocale(QLocale::Arabic));
    // The label is looked up afresh on each try, so this holds whether the label is reworded or
    // replaced.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("chain")) == "لا شيء: أُنشئت بلا شهادة"; }));
    EXPECT_TRUE(screen_->statusText().startsWith("غير مرتبطة."));
}

TEST_F(ZatcaInvoiceScreenTest, TypedLinesStandInForAVoucherPostedWithoutVatDetail) {
    const std::int64_t voucher = sale(QStringLiteral("OLD-7"), 200000, false);
    open();
    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->showsTypedLines(); }, 5000));
    EXPECT_EQ(text(QStringLiteral("taxInclusiveTotal")), "SAR0.00") << "the starting row is worth nothing";

    typeIn(QStringLiteral("lineDescription-0"), QStringLiteral("Consulting"));
    // An Arabic-Indic 2 times 1,000 is 2000.00. The rate is left at the starting row's 15 %, which
    // gives 300.00 VAT and 2300.00 in all.
    typeIn(QStringLiteral("lineQuantity-0"), QStringLiteral("٢"));
    typeIn(QStringLiteral("lineUnitPrice-0"), QStringLiteral("1,000"));
    EXPECT_EQ(text(QStringLiteral("taxExclusiveTotal")), "SAR2000.00");
    EXPECT_EQ(text(QStringLiteral("vatTotal")), "SAR300.00");
    EXPECT_EQ(text(QStringLiteral("taxInclusiveTotal")), "SAR2300.00");

    // A second row that cannot be read counts as nothing in the totals but blocks the generation.
    press(child<QPushButton>(QStringLiteral("addLine")));
    // Both are waited for: the button for removing a row appears once there are two rows, and it
    // may come after the count has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->typedLineCount() == 2 && screen_->findChild<QPushButton*>("removeLine-1"); }));
    typeIn(QStringLiteral("lineDescription-1"), QStringLiteral("Travel"));
    typeIn(QStringLiteral("lineVatRate-1"), QStringLiteral("100.5"));
    // The unreadable row must leave the totals as they were, at 2300.00, rather than blank them.
    EXPECT_EQ(text(QStringLiteral("taxInclusiveTotal")), "SAR2300.00");
    press(child<QPushButton>(QStringLiteral("generate")));
    EXPECT_EQ(form->errorText(),
              "Enter each line with a quantity above zero, a unit price such as 50 or 50.25, and a VAT rate from 0 to 100.");
    shoot(QStringLiteral("zatca_typed_lines_en_light"));
    press(child<QPushButton>(QStringLiteral("removeLine-1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->typedLineCount() == 1; }));
    EXPECT_EQ(screen_->findChild<QPushButton*>(QStringLiteral("removeLine-0")), nullptr) << "a single row cannot be removed";

    // A VAT number alone would make this a standard invoice, for which the buyer's name is
    // missing, so the generation must stop before it writes.
    typeIn(QStringLiteral("buyerVatNumber"), QStringLiteral("311111111111113"));
    press(child<QPushButton>(QStringLiteral("generate")));
    EXPECT_EQ(form->errorText(),
              "A buyer with a VAT number needs a name: that makes it a standard invoice, which has to name the buyer.");
    EXPECT_TRUE(invoices().empty()) << "a refused generation writes nothing";

    // The VAT number is cleared before the name is typed: with both filled in the result would be
    // a standard invoice, and the check for a simplified one at the end would fail.
    typeIn(QStringLiteral("buyerVatNumber"), QString());
    typeIn(QStringLiteral("buyerName"), QStringLiteral("Walk-in Client"));
    typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));
    press(child<QPushButton>(QStringLiteral("generate")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }, 10000))
        << form->errorText().toStdString();
    // Looked up by the voucher's id, which also shows that the typed lines were stored against
    // that voucher.
    const ZatcaInvoice stored = db().zatcaInvoices().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {voucher});
    EXPECT_TRUE(stored.ublXml.contains("<cbc:Name>Consulting</cbc:Name>"));
    EXPECT_TRUE(stored.ublXml.contains(">2300.00</cbc:TaxInclusiveAmount>"));
    EXPECT_TRUE(stored.ublXml.contains("Walk-in Client")) << "a named buyer without VAT number stays on the simplified invoice";
    EXPECT_TRUE(ZatcaInvoiceRepository::isSimplifiedDocument(stored.ublXml));
}

TEST_F(ZatcaInvoiceScreenTest, AnOnboardedCompanySignsAndSubmitsThroughTheGateway) {
    ZatcaStandInGateway gateway;
    gateway.answerWith(&ZatcaStandInGateway::checkingAnswer);
    // Set before anything is sent. The client gets the local gateway's address and its own CA
    // certificate, so the submissions below end up in its list of requests.
    app_.context().setZatcaApiClientOptions({gateway.baseAddress(), std::chrono::seconds(30), {gateway.caCertificatePem()}});
    // The date alone puts S-10 first: it is inserted first and has the lower number, so neither
    // the newest insertion nor the highest number would pick it.
    sale(QStringLiteral("S-10"), 50000, true, 12);
    sale(QStringLiteral("S-11"), 80000, true, 11);
    // Done before open(), so the form finds a seller and a signing key from the start.
    onboard();
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->statusText().startsWith("Onboarded with ZATCA (Production)"); }));

    openForm();
    EXPECT_TRUE(text(QStringLiteral("sellerFromOnboarding")).startsWith("Seller: Acme Trading Co, VAT 300000000000003."));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("invoiceNumber"))->text(), "S-10") << "newest voucher first";
    press(child<QPushButton>(QStringLiteral("generate")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }, 10000));
    EXPECT_EQ(text(QStringLiteral("chain")), "Production");
    auto* submit = child<QPushButton>(QStringLiteral("submitToZatca"));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text(), "Submit to ZATCA");
    shoot(QStringLiteral("zatca_signed_detail_en_light"));
    press(submit);
    // Read straight after the key, before the gateway can have answered. Waiting here would risk
    // finding the button already gone.
    EXPECT_EQ(submit->text(), "Submitting…");
    EXPECT_FALSE(submit->isEnabled()) << "one press sends once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return invoices().front().status == ZatcaClearanceStatus::reported; }, 20000));
    // The button is removed along with its area, so the pointer held above must not be used after
    // this point.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->findChild<QPushButton*>(QStringLiteral("submitToZatca")) == nullptr; }))
        << "the reported invoice has no submission area";
    ASSERT_EQ(gateway.requests().size(), 1u);
    EXPECT_TRUE(gateway.requests()[0].path.endsWith("/invoices/reporting/single")) << gateway.requests()[0].path.toStdString();

    // A gateway failure ends as one sentence under the button, and the invoice may be sent again.
    gateway.answerWith([](const StandInRequest&) {
        StandInAnswer answer;
        answer.status = 500;
        answer.body = "{}";
        return answer;
    });
    openForm();
    press(child<QPushButton>(QStringLiteral("generate")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }, 10000));
    press(child<QPushButton>(QStringLiteral("submitToZatca")));
    // The longer wait covers the round trip to the gateway, and a plain findChild keeps a missing
    // label from adding failures while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->findChild<QLabel*>(QStringLiteral("submitError")) != nullptr; }, 20000));
    EXPECT_TRUE(text(QStringLiteral("submitError")).startsWith("Submission did not complete. "));
    EXPECT_TRUE(text(QStringLiteral("attemptWithoutAnswer")).startsWith("An earlier attempt to send this invoice got no answer"));
    // Looked up again because the earlier button belonged to the first invoice's detail.
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("submitToZatca"))->isEnabled());
    shoot(QStringLiteral("zatca_submit_error_en_light"));
}

// A sale whose lines carry no VAT: zero-rated, exported, to a citizen's private clinic and out of
// scope, each needing what the voucher cannot say by itself.
TEST_F(ZatcaInvoiceScreenTest, LinesWithoutVatNeedTheirReasonsBeforeAnythingIsGenerated) {
    // Built by hand because sale() can post nothing but standard-rated lines at 15 %.
    auto holder = VouchersCompanion::insert(VoucherType::sales, QStringLiteral("Z-1"), QDateTime(QDate(2025, 6, 9), QTime(9, 0)),
                                            VoucherStatus::posted);
    holder.vatDetailRecorded = true;
    holder.partyLedgerId = customer_;
    const std::int64_t voucher = db().vouchers().insert(holder);
    // The order fixes the names used below: the fields are numbered by line, so the reasons are
    // reason-0, reason-1 and reason-3, and the out-of-scope text is outOfScope-2.
    const std::vector<std::pair<VatTreatment, std::int64_t>> lines = {{VatTreatment::zeroRated, 1000},
                                                                       {VatTreatment::export_, 2000},
                                                                       {VatTreatment::outOfScope, 3000},
                                                                       {VatTreatment::citizenHealthOrEducation, 4000}};
    // The customer's 10000 balances the four lines: 1000 + 2000 + 3000 + 4000.
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucher, customer_, 10000, currency_));
    for (const auto& [treatment, amount] : lines) {
        // Every line gets an income ledger of its own, in the same group as the fixture's sales
        // ledger.
        const std::int64_t ledger = db().ledgers().insert(LedgersCompanion::insert(
            QStringLiteral("Income %1").arg(amount), db().ledgers().selectSingle("WHERE id = ?", {sales_}).groupId, currency_));
        auto e = VoucherEntriesCompanion::insert(voucher, ledger, -amount, currency_);
        e.vatRole = VatLineRole::taxable;
        e.vatTreatment = treatment;
        e.vatRatePercent = 0.0;
        db().voucherEntries().insert(e);
    }
    open();
    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    auto* zeroRated = child<ChoiceBox>(QStringLiteral("reason-0"));
    auto* exported = child<ChoiceBox>(QStringLiteral("reason-1"));
    auto* citizen = child<ChoiceBox>(QStringLiteral("reason-3"));
    ASSERT_TRUE(zeroRated && exported && citizen);
    EXPECT_EQ(zeroRated->currentIndex(), -1) << "several allowed reasons: none is chosen for the user";
    // Looked up with findChild because it exists but is hidden; child() would wait for it to be
    // shown.
    EXPECT_FALSE(screen_->findChild<QLabel*>(QStringLiteral("zeroRatedWarning"))->isVisible());
    typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));
    const QString pickReason = QStringLiteral(
        "Pick the exemption reason for each zero-rated or exempt line, and say why each out-of-scope line is out of scope.");
    press(child<QPushButton>(QStringLiteral("generate")));
    EXPECT_EQ(form->errorText(), pickReason);

    for (ChoiceBox* box : {zeroRated, exported, citizen}) {
        tabTo(box);
        // From an empty choice, Down picks an entry, so every box has a reason after this loop and
        // the out-of-scope text is all that is missing.
        key(Qt::Key_Down);
    }
    // The first 13 characters are the code, a space and the middle dot before the description.
    EXPECT_EQ(zeroRated->currentText().left(13), "VATEX-SA-35 ·");
    EXPECT_TRUE(screen_->findChild<QLabel*>(QStringLiteral("zeroRatedWarning"))->isVisible())
        << "medicines and an export are two reasons on one invoice";
    press(child<QPushButton>(QStringLiteral("generate")));
    EXPECT_EQ(form->errorText(), pickReason) << "the out-of-scope line still says nothing";
    typeIn(QStringLiteral("outOfScope-2"), QStringLiteral("   "));
    press(child<QPushButton>(QStringLiteral("generate")));
    EXPECT_EQ(form->errorText(), pickReason) << "a blank reason is no reason";
    typeIn(QStringLiteral("outOfScope-2"), QStringLiteral("Disbursement for the customer"));
    press(child<QPushButton>(QStringLiteral("generate")));
    // This refusal appears only when all the reasons are given. The customer's ledger was created
    // with just a name, a group and a currency, so it has no national ID.
    EXPECT_EQ(form->errorText(),
              "Private education or healthcare to a citizen needs the buyer's national ID. Add it on the customer's ledger.");
    EXPECT_TRUE(invoices().empty());
    shoot(QStringLiteral("zatca_reasons_en_light"));

    // Cancel leaves the panel, and the next form starts afresh.
    press(child<QPushButton>(QStringLiteral("cancel")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::empty; }));
    openForm();
    // The line that was given a reason before Cancel is back to no choice, so nothing carries over
    // to a new form.
    EXPECT_EQ(child<ChoiceBox>(QStringLiteral("reason-0"))->currentIndex(), -1);
}

TEST_F(ZatcaInvoiceScreenTest, ACreditNoteNamesItsOriginalInvoiceAndReason) {
    const std::int64_t note = sale(QStringLiteral("CN-4"), 20000, true, 20, VoucherType::creditNote);
    open();
    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));
    typeIn(QStringLiteral("originalInvoiceNumber"), QStringLiteral("S-1"));
    // Spaces alone must count as no reason, even with the original invoice number filled in.
    typeIn(QStringLiteral("creditNoteReason"), QStringLiteral("  "));
    auto* generate = child<QPushButton>(QStringLiteral("generate"));
    // A refusal leaves the form standing, which is why the same button pointer can be pressed
    // again below.
    press(generate);
    EXPECT_EQ(form->errorText(), "A credit note needs the original invoice number and a reason.");
    EXPECT_EQ(generate->text(), "Generate") << "refused before the form shows it is generating";
    EXPECT_TRUE(invoices().empty());

    typeIn(QStringLiteral("creditNoteReason"), QStringLiteral("Goods returned"));
    press(generate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::detail; }, 10000))
        << form->errorText().toStdString();
    // Read back from the stored XML, since the number and the reason have to be in the document
    // itself, not just in the form.
    const ZatcaInvoice stored = db().zatcaInvoices().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {note});
    EXPECT_TRUE(stored.ublXml.contains(">381</cbc:InvoiceTypeCode>")) << "a credit note, not an invoice";
    EXPECT_TRUE(stored.ublXml.contains("<cbc:ID>S-1</cbc:ID>"));
    EXPECT_TRUE(stored.ublXml.contains("Goods returned"));
}

TEST_F(ZatcaInvoiceScreenTest, AVoucherThatLeavesTheListGivesWayToTheFirstOne) {
    const std::int64_t newest = sale(QStringLiteral("S-A"), 10000, true, 20);
    sale(QStringLiteral("S-B"), 10000, true, 10);
    open();
    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->selectedVoucherId() == newest; }, 5000)) << "the newest sale comes first";
    // A number typed by hand belongs to the chosen voucher and must give way with it; the seller's
    // VAT number typed next must survive the change.
    typeIn(QStringLiteral("invoiceNumber"), QStringLiteral("MY-OWN-1"));
    typeIn(QStringLiteral("sellerVatNumber"), QStringLiteral("300000000000003"));

    // Another window reverses the chosen sale: it may no longer be e-invoiced.
    auto reversal = VouchersCompanion::insert(VoucherType::creditNote, QStringLiteral("R-1"),
                                              QDateTime(QDate(2025, 6, 21), QTime(9, 0)), VoucherStatus::draft);
    reversal.reversalOfVoucherId = newest;
    // Inserted as a draft and then posted by a plain update. The test tells the form nothing, so
    // the form has to follow the change in the database by itself.
    const std::int64_t reversalId = db().vouchers().insert(reversal);
    db().customStatement(QStringLiteral("UPDATE vouchers SET status = ? WHERE id = ?"), {enumName(VoucherStatus::posted), reversalId});

    auto* number = child<QLineEdit>(QStringLiteral("invoiceNumber"));
    // The same field is polled, so the form must update it in place. The text should go from the
    // typed number to that of the sale that remains.
    ASSERT_TRUE(QTest::qWaitFor([&] { return number->text() == "S-B"; }, 5000)) << number->text().toStdString();
    EXPECT_NE(form->selectedVoucherId(), newest);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("sellerVatNumber"))->text(), "300000000000003") << "what is not the voucher's stays";
}

TEST_F(ZatcaInvoiceScreenTest, AnOnboardingForStandardInvoicesOnlyRefusesASimplifiedOne) {
    sale(QStringLiteral("S-20"), 10000);
    onboard();
    // onboard() has just written the record, so it can be dereferenced. The change is written
    // before open() because it is not announced and an open screen might not notice it.
    ZatcaOnboardingRecord record = *app_.context().zatcaCredentials().read(*scope().state().companyId);
    record.invoiceTypeMap = QStringLiteral("1000");
    app_.context().zatcaCredentials().write(*scope().state().companyId, record);
    open();
    ZatcaGenerateInvoiceForm* form = openForm();
    ASSERT_NE(form, nullptr);
    // Called for its wait: once the seller sentence is there the form has taken in the onboarding,
    // and the button is pressed against that state.
    child<QLabel>(QStringLiteral("sellerFromOnboarding"));
    press(child<QPushButton>(QStringLiteral("generate")));
    // Unlike the form's own checks in the other tests, this refusal may come some time after the
    // press, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorText().isEmpty(); }, 10000));
    EXPECT_TRUE(form->errorText().startsWith("This company is not onboarded with ZATCA for this kind of invoice")) << form->errorText().toStdString();
    EXPECT_TRUE(invoices().empty());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("generate"))->isEnabled()) << "the form can try again";
}

// The heads of the draft's quantity, price, rate and VAT columns stand over their figures: at the
// right of their cells in both languages, like the figures.
TEST_F(ZatcaInvoiceScreenTest, TheDraftLinesHeadsStandOverTheirFiguresInBothLanguages) {
    sale(QStringLiteral("S-1"), 100000);
    for (const auto& [locale, heads] : {std::pair{QLocale(QLocale::English), QStringList{"Qty", "Unit Price", "VAT %", "VAT"}},
                                        std::pair{QLocale(QLocale::Arabic),
                                                  QStringList{"الكمية", "سعر الوحدة", "ضريبة القيمة المضافة %", "الضريبة"}}}) {
        open(AppTheme::light(), locale);
        openForm();
        // Called for its wait, so that the draft's lines are on the screen before they are
        // measured.
        child<QLabel>(QStringLiteral("buyerSentence"));
        for (const QString& head : heads) report_checks::expectColumnEndsUnderItsHeader(screen_, head, locale.name().toStdString());
        // The totals end under the VAT column too.
        const QLabel* vatHead = report_checks::shownLabel(screen_, heads.back());
        ASSERT_NE(vatHead, nullptr);
        const QImage shown = window_->grab().toImage();
        for (const char* name : {"taxExclusiveTotal", "vatTotal", "taxInclusiveTotal"}) {
            // The second value of the range is the right end of the drawn text. Measuring ink
            // rather than widget edges catches a wrong alignment inside a wide label; two pixels
            // are allowed because glyphs end at slightly different places.
            EXPECT_NEAR(report_checks::inkRange(shown, child<QLabel>(QString::fromLatin1(name))).second, report_checks::inkRange(shown, vatHead).second, 2)
                << name << " in " << locale.name().toStdString();
        }
    }
}

// The typed lines' three totals, of different lengths, end on one line by their last digit in both
// languages: a figure reads left to right in Arabic too, so only its right end lines up the places.
TEST_F(ZatcaInvoiceScreenTest, TheTypedLinesTotalsEndOnOneLineByTheirLastDigitInBothLanguages) {
    sale(QStringLiteral("OLD-3"), 30000, false, 2);
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Arabic)}) {
        open(AppTheme::light(), locale);
        ZatcaGenerateInvoiceForm* form = openForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->showsTypedLines(); }, 5000));
        // With a quantity of 1 this gives 250.00, 37.50 and 287.50, so the VAT figure is shorter
        // than the others and would show a wrong alignment.
        typeIn(QStringLiteral("lineUnitPrice-0"), QStringLiteral("250"));
        // The form may be taller than its room: bring the totals into sight.
        auto* total = child<QLabel>(QStringLiteral("taxInclusiveTotal"));
        // Climbs from the label until it reaches the widget whose parent is the scroll area, which
        // is the area's viewport. It ends as null if there is no scroll area above.
        QWidget* viewport = total->parentWidget();
        while (viewport && !qobject_cast<QScrollArea*>(viewport->parentWidget())) viewport = viewport->parentWidget();
        ASSERT_NE(viewport, nullptr);
        // The layout must settle before scrolling, or the position would be worked out from old
        // sizes; the second call lets the scrolled state take effect before the picture is taken.
        QCoreApplication::processEvents();
        qobject_cast<QScrollArea*>(viewport->parentWidget())->ensureWidgetVisible(total, 0, 0);
        QCoreApplication::processEvents();
        const QImage shown = window_->grab().toImage();
        std::vector<int> ends;
        for (const char* name : {"taxExclusiveTotal", "vatTotal", "taxInclusiveTotal"}) {
            const QLabel* label = child<QLabel>(QString::fromLatin1(name));
            ends.push_back(report_checks::inkRange(shown, label).second);
        }
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        // A negative end is no place in the picture, and without this check three equal ones would
        // pass the comparison below.
        EXPECT_GE(*low, 0);
        EXPECT_LE(*high - *low, 1) << "the totals end from x " << *low << " to " << *high << " in " << locale.name().toStdString();
    }
}

// The "i" of the status bar's information mark keeps a clear gap between its dot and its stem at
// the size it is drawn, in both themes: a dot run into the stem reads as a bar in a ring.
TEST_F(ZatcaInvoiceScreenTest, TheInformationMarksDotStandsApartFromItsStem) {
    for (const auto& [theme, themeName] : {std::pair{AppTheme::light(), "light"}, std::pair{AppTheme::dark(), "dark"}}) {
        open(theme);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->statusText().startsWith("Not onboarded."); }));
        const QWidget* icon = child<QWidget>(QStringLiteral("onboardingIcon"));
        ASSERT_NE(icon, nullptr);
        // Just the icon's rectangle is grabbed, so the pixel positions below count from the icon's
        // own corner.
        const QImage shown = window_->grab(QRect(icon->mapTo(window_.get(), QPoint(0, 0)), icon->size())).toImage();
        // Inside the ring, clear of the "i".
        const QColor ground = shown.pixelColor(5, shown.height() / 2);
        // The strongest difference from the ground in any colour channel, over the two middle
        // columns. In a picture 20 wide these are 9 and 10, so a stem centred between two pixels
        // is still met. Taking a difference makes it work for dark on light and light on dark.
        const auto contrast = [&](int y) {
            int most = 0;
            for (int x = shown.width() / 2 - 1; x <= shown.width() / 2; ++x) {
                const QColor c = shown.pixelColor(x, y);
                most = std::max({most, std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                 std::abs(c.blue() - ground.blue())});
            }
            return most;
        };
        // Down the middle from just inside the ring to just above its foot: ink, a clear row, ink.
        std::vector<int> rows;
        // Four rows are left out at the top and the bottom so that the ring itself is not taken
        // for the dot or the stem.
        for (int y = 4; y < shown.height() - 4; ++y) rows.push_back(contrast(y));
        const int ink = *std::max_element(rows.begin(), rows.end());
        // The limits below are fractions of this value, so a faint or empty picture would make
        // them meaningless.
        ASSERT_GT(ink, 60) << themeName;
        // Walks down to the dot, past it to a clear row, then on to the stem. With rows 0, 80,
        // 200, 60, 10, 90, 200 the ink is 200 and the limits are 100 and 50: the dot starts at
        // index 2, the clear row is 4 and the stem is found at 6. With 0, 200, 200, 200, 10, 0 no
        // stem follows the clear row, so the walk runs off the end and the check fails.
        std::size_t at = 0;
        while (at < rows.size() && rows[at] < ink / 2) ++at;
        const std::size_t dot = at;
        while (at < rows.size() && rows[at] >= ink / 4) ++at;
        while (at < rows.size() && rows[at] < ink / 2) ++at;
        // The measured rows go into the failure message, so the shape can be judged without the
        // picture.
        QStringList seen;
        for (const int r : rows) seen << QString::number(r);
        EXPECT_LT(dot, rows.size()) << themeName << ": no dot; " << seen.join(u' ').toStdString();
        // A dot run into the stem finds its first clear row only below the stem's foot.
        EXPECT_LT(at, rows.size()) << themeName << ": no clear row between the dot and the stem; " << seen.join(u' ').toStdString();
    }
}

// The invoice list and the detail beside it keep the same gap on either side of their divider in
// both languages: the Arabic screen mirrors the English one.
TEST_F(ZatcaInvoiceScreenTest, TheListAndTheDetailKeepTheirGapBesideTheDividerInBothLanguages) {
    sale(QStringLiteral("S-1"), 100000);
    open();
    // Generated once; the id stays good for the later windows because the invoice is in the
    // database.
    const std::int64_t id = generateFirstInvoice();
    ASSERT_EQ(screen_->panelMode(), ZatcaInvoiceScreen::PanelMode::detail);
    std::vector<int> gaps;
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Arabic)}) {
        open(AppTheme::light(), locale);
        screen_->showDetail(id);
        // Waits for the detail to be filled in, since the panel's place is measured next.
        child<QrCodeView>(QStringLiteral("qrCode"));
        const QWidget* row = child<QWidget>(QStringLiteral("invoiceRow-%1").arg(id));
        ASSERT_NE(row, nullptr);
        const QRect rowRect(row->mapTo(window_.get(), QPoint(0, 0)), row->size());
        const QWidget* panel = screen_->panel();
        const QRect panelRect(panel->mapTo(window_.get(), QPoint(0, 0)), panel->size());
        const bool rightToLeft = locale.language() == QLocale::Arabic;
        // In Arabic the list is on the right, so the gap runs from the panel's right edge to the
        // row's left. QRect::right() is the last pixel inside, so both results are one more than
        // the clear pixels: a row ending at 399 and a panel starting at 421 give 22 for 21 clear
        // pixels. The two formulas share this, so they can be compared exactly.
        gaps.push_back(rightToLeft ? rowRect.left() - panelRect.right() : panelRect.left() - rowRect.right());
    }
    EXPECT_GE(gaps.at(0), 20) << "English";
    EXPECT_EQ(gaps.at(1), gaps.at(0)) << "Arabic against English";
}

// The main states in both languages and both themes, for a person to look at.
TEST_F(ZatcaInvoiceScreenTest, ScreenshotsInEveryLanguageAndTheme) {
    // The days give the three vouchers their parts: S-1 is the newest and is invoiced below, S-2
    // then heads the form, and OLD-3, without VAT detail, stays at the end of the list.
    sale(QStringLiteral("S-1"), 100000, true, 14);
    sale(QStringLiteral("S-2"), 40000, true, 12);
    sale(QStringLiteral("OLD-3"), 30000, false, 2);
    open();
    const std::int64_t id = generateFirstInvoice();
    ASSERT_EQ(screen_->panelMode(), ZatcaInvoiceScreen::PanelMode::detail);
    for (const auto& [theme, themeName] : {std::pair{AppTheme::light(), "light"}, std::pair{AppTheme::dark(), "dark"}}) {
        for (const auto& [locale, language] : {std::pair{QLocale(QLocale::English), "en"}, std::pair{QLocale(QLocale::Arabic), "ar"}}) {
            const QString suffix = QStringLiteral("_%1_%2").arg(QLatin1String(language), QLatin1String(themeName));
            open(theme, locale);
            screen_->showDetail(id);
            child<QrCodeView>(QStringLiteral("qrCode"));
            shoot(QStringLiteral("zatca_screen_detail") + suffix);
            ZatcaGenerateInvoiceForm* form = openForm();
            // Called for its wait, so that the picture shows a filled form.
            child<QLabel>(QStringLiteral("buyerSentence"));
            shoot(QStringLiteral("zatca_screen_generate") + suffix);
            // Where the form is taller than its room, Tab brings each of its buttons into sight.
            for (const char* name : {"cancel", "generate"}) {
                auto* button = child<QPushButton>(QString::fromLatin1(name));
                tabTo(button);
                // Climbs to the viewport of the enclosing scroll area, the part of the form that
                // can actually be seen.
                const QWidget* viewport = button->parentWidget();
                while (viewport && !qobject_cast<QScrollArea*>(viewport->parentWidget())) viewport = viewport->parentWidget();
                ASSERT_NE(viewport, nullptr);
                // The button's whole rectangle, in the viewport's coordinates, must lie inside it;
                // a button that is half scrolled in does not pass. Scrolling may follow the focus
                // a little later, hence the wait.
                EXPECT_TRUE(QTest::qWaitFor([&] { return viewport->rect().contains(QRect(button->mapTo(viewport, QPoint(0, 0)), button->size())); }, 2000))
                    << name << " " << suffix.toStdString();
            }
            auto* voucher = child<ChoiceBox>(QStringLiteral("voucher"));
            tabTo(voucher);
            // End jumps to the oldest voucher, OLD-3, and its missing VAT detail turns the form to
            // typed lines.
            key(Qt::Key_End);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->showsTypedLines(); }, 5000));
            typeIn(QStringLiteral("lineDescription-0"), QStringLiteral("Consulting"));
            typeIn(QStringLiteral("lineUnitPrice-0"), QStringLiteral("250"));
            shoot(QStringLiteral("zatca_screen_typed_lines") + suffix);
        }
    }
}

// The shell opens the screen as its e-invoicing tab, and Alt+C reaches the screen there.
TEST(ZatcaInvoiceTabTest, OpensFromTheShellKeyAndTakesAltC) {
    // Runs the whole application instead of the fixture's bare window, because the shell's keys
    // and tabs are part of what is tested.
    TestAppWindow run;
    run.show();
    run.context().uiPreferenceStore().waitForDone();
    run.openCompany(QStringLiteral("Acme"));
    CompanyScope& scope = *run.context().activeCompany().scope();
    run.context().operatorSession().signIn(scope.operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468")));
    auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
    // The role and the focus are both waited for before a key is sent: a key pressed before the
    // focus is in the shell would go elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus() || shell->isAncestorOf(QApplication::focusWidget()); }, 10000));
    run.press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    ZatcaInvoiceScreen* screen = nullptr;
    // The pointer is assigned inside the condition, so it is set by the time the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (screen = qobject_cast<ZatcaInvoiceScreen*>(shell->activeScreen())) != nullptr; }, 5000))
        << run.context().workspace().state().tabs.size() << " tabs";
    // The new tab must hold the focus before Alt+C, or the key would test the shell and not the
    // screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isAncestorOf(QApplication::focusWidget()) || screen->hasFocus(); }, 5000));
    run.press(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panelMode() == ZatcaInvoiceScreen::PanelMode::generate; }));
    // Alt+C again while the form is shown keeps the same form.
    QWidget* form = screen->panel();
    run.press(Qt::Key_C, Qt::AltModifier);
    // Comparing the pointers shows that the form was not rebuilt, which would have lost anything
    // typed into it.
    EXPECT_EQ(screen->panel(), form);
    run.shoot(QStringLiteral("zatca_tab_en_light"));
    // Nothing in the list and nothing to invoice: the two sentences side by side are set alike, each
    // in the middle of its own pane.
    QLabel* noInvoices = nullptr;
    QLabel* noVouchers = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            noInvoices = screen->findChild<QLabel*>(QStringLiteral("noInvoices"));
            noVouchers = screen->findChild<QLabel*>(QStringLiteral("noVouchers"));
            return noInvoices && noVouchers && noInvoices->isVisible() && noVouchers->isVisible();
        },
        5000));
    EXPECT_EQ(noVouchers->font().pixelSize(), noInvoices->font().pixelSize());
    EXPECT_EQ(noVouchers->font().weight(), noInvoices->font().weight());
    EXPECT_EQ(noVouchers->palette().color(QPalette::WindowText), noInvoices->palette().color(QPalette::WindowText));
    // Just the horizontal part of the alignment is compared; the vertical place is measured below.
    EXPECT_EQ(noVouchers->alignment() & Qt::AlignHorizontal_Mask, noInvoices->alignment() & Qt::AlignHorizontal_Mask);
    // The height of the label's centre in the screen's coordinates, needed because the two labels
    // sit in different panes with different parents.
    const auto middle = [screen](QLabel* label) { return label->mapTo(screen, QRect(QPoint(), label->size()).center()).y(); };
    EXPECT_LE(std::abs(middle(noVouchers) - middle(noInvoices)), 2) << middle(noVouchers) << " and " << middle(noInvoices);
}

}  // namespace

namespace {

// The status bar's button opens the onboarding panel in the right-hand pane, its close action puts
// the hint back, and a record written meanwhile changes the status bar's sentence.
TEST_F(ZatcaInvoiceScreenTest, TheStatusBarOpensAndClosesTheOnboardingPanel) {
    open();
    EXPECT_TRUE(text(QStringLiteral("onboardingStatus")).startsWith(QStringLiteral("Not onboarded.")));
    press(child<QPushButton>(QStringLiteral("zatcaOnboarding")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::onboarding; }, 5000));
    auto* form = child<QWidget>(QStringLiteral("zatcaOnboardingForm"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(screen_->panel()->isAncestorOf(form));
    // Called for its check that the field is there and visible; the pointer is not needed.
    child<QLineEdit>(QStringLiteral("otp"));
    for (const auto& [theme, themeName] : {std::pair{AppTheme::light(), "light"}, std::pair{AppTheme::dark(), "dark"}}) {
        for (const auto& [locale, language] : {std::pair{QLocale(QLocale::English), "en"}, std::pair{QLocale(QLocale::Arabic), "ar"}}) {
            // Each round builds a new window, so the form found above is gone from here on.
            open(theme, locale);
            press(child<QPushButton>(QStringLiteral("zatcaOnboarding")));
            child<QWidget>(QStringLiteral("zatcaOnboardingForm"));
            shoot(QStringLiteral("zatca_screen_onboarding_%1_%2").arg(QLatin1String(language), QLatin1String(themeName)));
            // The list beside the onboarding panel must go on showing its own sentence.
            EXPECT_EQ(text(QStringLiteral("noInvoices")),
                      locale.language() == QLocale::Arabic ? QStringLiteral("لم تُنشأ أي فاتورة بعد") : QStringLiteral("No invoices generated yet"));
        }
    }
    // The loops end with a dark Arabic window; the rest of the test compares English sentences.
    open();
    press(child<QPushButton>(QStringLiteral("zatcaOnboarding")));
    auto* close = child<QToolButton>(QStringLiteral("zatcaOnboardingClose"));
    tabTo(close);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_->panelMode() == ZatcaInvoiceScreen::PanelMode::empty; }, 5000));
    EXPECT_EQ(text(QStringLiteral("panelHint")), QStringLiteral("Select an invoice to view its QR code and clearance status."));
    // The screen stays open here, so the new sentence can come only through the announced change.
    onboard();
    // The sentence is matched up to the bracket, which leaves the name of the environment open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("onboardingStatus")).startsWith(QStringLiteral("Onboarded with ZATCA (")); }, 5000))
        << text(QStringLiteral("onboardingStatus")).toStdString();
}

}  // namespace
