#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/keyboard_row.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/hr/presentation/hr_payroll_screen.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/operators/presentation/operator_row.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "features/reconciliation/presentation/bank_reconciliation_screen.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/vouchers/presentation/bill_wise_section.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/screen_tour.h"
#include "support/shown_child.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Every report the hub opens.
const char* const kReports[] = {"trialBalance",     "profitAndLoss", "balanceSheet",       "consolidatedSummary", "dayBook",
                                "outstandingBills", "voucherRegister", "ordersDeliveryNotes", "stockSummary",        "stockAgeing",
                                "batchExpiry",      "costCentreSummary", "cashBankSummary",  "ratioAnalysis",       "vatReturn"};

// A book whose every typed name holds markup, walked in one language over the gateway, the
// sign-in, every kind of workspace tab with the states inside it where those names show, and the
// questions asked about them.
class EveryScreenWalkTest : public ::testing::TestWithParam<AppLanguage> {
protected:
    void SetUp() override {
        run_.show();
        run_.context().uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        // The window starts in the dark theme; the Arabic walk runs in the light one, so that each
        // theme's focus rings are judged.
        if (GetParam() == AppLanguage::arabic) {
            run_.context().locale().toggle();
            if (run_.context().themeMode().mode() == ThemeMode::dark) run_.context().themeMode().toggle();
            // The window's colours pass from one theme to the other for a moment: done.
            QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
        }
        book_ = TourBook::write(run_, names_);
    }

    QString language() const { return GetParam() == AppLanguage::arabic ? QStringLiteral("ar") : QStringLiteral("en"); }
    CompanyScope& scope() { return *run_.context().activeCompany().scope(); }

    // Keeps what the walker finds in `subject`, under the name of the state.
    void walk(const QString& state, QWidget* subject) {
        for (const QString& finding : ScreenWalker::markupFindings(subject)) found_ << state + QStringLiteral(": ") + finding;
    }
    // Waits until nothing in the window is loading any more, then walks it.
    void walkWhenLoaded(const QString& state, QWidget* subject = nullptr) {
        QWidget* walked = subject ? subject : &run_.window();
        EXPECT_TRUE(settleScreens(run_, walked)) << state.toStdString();
        walk(state, walked);
    }
    // Keeps the buttons Tab reaches in `screen` that a press of Enter leaves up, and the controls
    // it reaches that take the focus unseen: out of view, or with no focus ring drawn.
    void walkKeyboard(const QString& state, QWidget* screen) {
        for (const QString& finding : ScreenWalker::keyboardFindings(screen)) keyboardFound_ << state + QStringLiteral(": ") + finding;
    }
    void picture(const QString& state, QWidget* subject = nullptr) {
        run_.shoot(QStringLiteral("every_screen_markup_%1_%2").arg(state, language()), subject);
    }

    static void pressOn(QWidget* widget, Qt::Key key) {
        if (!QApplication::activeModalWidget()) QApplication::setActiveWindow(widget->window());
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000));
        QTest::keyClick(widget, key);
    }
    // The dialog that has just opened over the window, once it is active.
    template <class Dialog>
    static Dialog* openedDialog() {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) && dialog->isVisible(); },
                                    10000));
        if (dialog) {
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
        }
        return dialog;
    }
    // Walks the question that Space on `button` opens, then answers it with Escape.
    template <class Dialog = QDialog>
    void walkQuestion(const QString& state, QWidget* button) {
        pressOn(button, Qt::Key_Space);
        QDialog* dialog = openedDialog<Dialog>();
        ASSERT_NE(dialog, nullptr) << state.toStdString();
        walkWhenLoaded(state, dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window under the question is active again, as a window manager makes it.
        QApplication::setActiveWindow(&run_.window());
    }

    // Each report, a ledger's postings drilled into from the trial balance and a voucher of them.
    void walkReports(ReportsHubScreen* hub) {
        for (const char* id : kReports) {
            hub->openReport(QString::fromLatin1(id));
            ASSERT_EQ(hub->depth(), 2) << id;
            walkWhenLoaded(QStringLiteral("reports/") + QString::fromLatin1(id));
            if (QLatin1String(id) == QLatin1String("trialBalance")) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
                run_.press(Qt::Key_Return);
                ASSERT_EQ(hub->depth(), 3);
                walkWhenLoaded(QStringLiteral("reports/ledger drill"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
                run_.press(Qt::Key_Return);
                ASSERT_EQ(hub->depth(), 4);
                walkWhenLoaded(QStringLiteral("reports/voucher drill"));
                hub->pop();
                hub->pop();
            }
            hub->pop();
        }
    }
    // The operators' rows, the new PIN for the clerk and the question before deactivating them.
    void walkOperatorQuestions(ManageOperatorsScreen* screen) {
        OperatorRow* clerk = screen->rowOf(book_.clerk);
        ASSERT_NE(clerk, nullptr);
        walkQuestion<PinDialog>(QStringLiteral("manageOperators/new PIN"), clerk->resetPinButton());
        walkQuestion<ConfirmDialog>(QStringLiteral("manageOperators/deactivation question"), clerk->activeButton());
    }
    void walkInventoryPanels(InventoryScreen* screen) {
        screen->selectItem(book_.item);
        walkWhenLoaded(QStringLiteral("inventory/item"));
        using Mode = InventoryScreen::PanelMode;
        for (const Mode mode : {Mode::transferStock, Mode::physicalStock, Mode::manufacturing, Mode::belowReorder}) {
            screen->openPanel(mode);
            walkWhenLoaded(QStringLiteral("inventory/panel %1").arg(static_cast<int>(mode)));
        }
    }
    void walkPayrollSections(HrPayrollScreen* screen) {
        using Section = HrPayrollScreen::Section;
        for (const Section section : {Section::payroll, Section::eosb}) {
            screen->showSection(section);
            walkWhenLoaded(QStringLiteral("hrPayroll/section %1").arg(static_cast<int>(section)));
        }
    }
    // The customer's open bill, offered on a receipt from them.
    void walkBillsOfTheCustomer(VoucherEntryScreen* screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus(); }, 10000));
        run_.typeText(QStringLiteral("Noor"));
        run_.press(Qt::Key_Down);
        run_.press(Qt::Key_Return);
        ASSERT_EQ(screen->rowLedgerId(0), book_.customer);
        BillWiseSection* bills = screen->billSection(0);
        ASSERT_NE(bills, nullptr);
        pressOn(bills->modeButton(BillSettlementMode::againstBills), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks().size() == 1; }, 10000));
        walkWhenLoaded(QStringLiteral("receipt/bills of the customer"));
    }
    // A payment of rent from the cash box refused for the number of the one already paid.
    void walkRefusedNumber(VoucherEntryScreen* screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus(); }, 10000));
        // Each line: the ledger looked up by a word of its name, then the amount.
        const auto line = [&](int row, const QString& query, std::int64_t ledger) {
            run_.typeText(query);
            run_.press(Qt::Key_Down);
            run_.press(Qt::Key_Return);
            ASSERT_EQ(screen->rowLedgerId(row), ledger);
            ASSERT_TRUE(screen->amountField(row)->hasFocus());
            run_.typeText(QStringLiteral("100"));
        };
        line(0, QStringLiteral("Rent"), book_.rent);
        run_.press(Qt::Key_Return);
        line(1, QStringLiteral("Cash"), book_.cash);
        screen->numberField()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->numberField()->hasFocus(); }, 5000));
        run_.press(Qt::Key_A, Qt::ControlModifier);
        run_.typeText(names_.paymentNumber);
        run_.press(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isPosting() && !screen->errorText().isEmpty(); }, 10000));
        walkWhenLoaded(QStringLiteral("payment/refused number"));
    }
    // A statement line whose description holds markup, matched to the journal that opened the cash box.
    void walkStatement(BankReconciliationScreen* screen) {
        screen->setFilePicker([](QWidget*) {
            return std::make_optional(std::make_pair(QStringLiteral("june.csv"),
                                                     QByteArray("Date,Description,Amount\n2025-06-10,<i>Transfer</i> from Noor & Co,50000.00\n")));
        });
        ScreenWalker::rememberTypedText(QStringLiteral("<i>Transfer</i> from Noor & Co"));
        pressOn(screen->ledgerBox(), Qt::Key_Down);
        ASSERT_EQ(screen->ledgerBox()->currentText(), names_.cash);
        pressOn(screen->importButton(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle(); }, 10000));
        pressOn(screen->runButton(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isIdle() && screen->result().has_value() && !screen->cards().isEmpty(); }, 10000));
        walkWhenLoaded(QStringLiteral("bankReconciliation/statement"));
    }
    void walkDueTemplateQuestion(QWidget* dashboard) {
        auto* tile = shownChild<DueRecurringVoucherTile>(dashboard);
        ASSERT_NE(tile, nullptr);
        walkQuestion(QStringLiteral("dashboard/post the template question"), tile->postButton());
    }

    TestAppWindow run_;
    const TourNames names_ = TourNames::withMarkup();
    TourBook book_;
    QStringList found_;
    QStringList keyboardFound_;
};

std::string languageName(const ::testing::TestParamInfo<AppLanguage>& info) {
    return info.param == AppLanguage::arabic ? "Arabic" : "English";
}

}  // namespace

TEST_P(EveryScreenWalkTest, NamesHoldingMarkupAreShownAsTypedOnEveryScreen) {
    // The gateway, with the company just closed.
    run_.context().activeCompany().reset();
    auto* gateway = run_.waitFor<CompanySetupScreen>(KelvaroApp::Page::gateway);
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway->hasCompanies() && gateway->grid()->cards().size() == 2 && gateway->backButton()->isVisible(); },
                                10000));
    walkWhenLoaded(QStringLiteral("gateway"));
    walkKeyboard(QStringLiteral("gateway"), gateway);
    picture(QStringLiteral("gateway"));

    // Back into the company from the keyboard, and signed in as the owner.
    pressOn(gateway->backButton(), Qt::Key_Space);
    auto* login = run_.waitFor<OperatorLoginScreen>(KelvaroApp::Page::login);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::grid && login->operatorCards().size() == 2; }, 10000));
    walkWhenLoaded(QStringLiteral("sign-in"));
    picture(QStringLiteral("sign_in"));
    QWidget* ownerCard = nullptr;
    for (QWidget* card : login->operatorCards()) {
        if (card->accessibleName() == names_.owner) ownerCard = card;
    }
    ASSERT_NE(ownerCard, nullptr);
    pressOn(ownerCard, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->mode() == OperatorLoginScreen::Mode::pin; }));
    walkWhenLoaded(QStringLiteral("PIN"));
    typeInto(login->field(QStringLiteral("pin")), TourBook::kOwnerPin);
    QTest::keyClick(login->field(QStringLiteral("pin")), Qt::Key_Return);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
    walkWhenLoaded(QStringLiteral("shell"));
    // Narrow, the window trades the sidebar for a bar with the company's name and a drawer.
    run_.window().resize(AppShell::kNarrowBelow - 100, run_.window().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->isNarrow(); }, 5000));
    walkWhenLoaded(QStringLiteral("narrow shell"));
    shell->openDrawer();
    walkWhenLoaded(QStringLiteral("narrow shell's drawer"));
    shell->closeDrawer();
    run_.window().resize(1100, run_.window().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->isNarrow(); }, 5000));

    int visited = 0;
    forEachWorkspaceTab(run_, [&](WorkspaceTabType type, QWidget* screen) {
        ++visited;
        // Opened, the tab has the keyboard: the next key acts on what it shows.
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus != screen && !screen->isAncestorOf(focus))) {
            keyboardFound_ << workspaceTabTypeName(type) + QStringLiteral(": opened without taking the focus, which is on ") +
                               (focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName() : QStringLiteral("nothing"));
        }
        walk(workspaceTabTypeName(type), &run_.window());
        walkKeyboard(workspaceTabTypeName(type), screen);
        if (auto* hub = qobject_cast<ReportsHubScreen*>(screen)) walkReports(hub);
        if (auto* operators = qobject_cast<ManageOperatorsScreen*>(screen)) walkOperatorQuestions(operators);
        if (auto* inventory = qobject_cast<InventoryScreen*>(screen)) walkInventoryPanels(inventory);
        if (auto* payroll = qobject_cast<HrPayrollScreen*>(screen)) walkPayrollSections(payroll);
        if (type == WorkspaceTabType::receipt) walkBillsOfTheCustomer(qobject_cast<VoucherEntryScreen*>(screen));
        if (type == WorkspaceTabType::payment) walkRefusedNumber(qobject_cast<VoucherEntryScreen*>(screen));
        if (auto* reconciliation = qobject_cast<BankReconciliationScreen*>(screen)) walkStatement(reconciliation);
        if (type == WorkspaceTabType::dashboard) {
            picture(QStringLiteral("dashboard"));
            walkDueTemplateQuestion(screen);
        }
    });
    EXPECT_EQ(visited, kWorkspaceTabTypeCount);

    // The voucher of the typed number in its dialog, and the question before reversing it.
    QDialog* detail = showVoucherDetail(run_.context(), scope(), book_.journal, shell);
    QApplication::setActiveWindow(detail);
    auto* view = detail->findChild<VoucherDetailView*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isLoaded() && view->reverseButton(); }, 10000));
    walkWhenLoaded(QStringLiteral("voucher detail"), detail);
    walkKeyboard(QStringLiteral("voucher detail"), detail);
    pressOn(view->reverseButton(), Qt::Key_Space);
    auto* question = openedDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    walk(QStringLiteral("reverse question"), question);
    picture(QStringLiteral("reverse_question"), question);
    QTest::keyClick(question, Qt::Key_Escape);
    detail->reject();

    EXPECT_TRUE(found_.isEmpty()) << found_.size() << " place(s) draw a typed name as markup:\n" << found_.join(u'\n').toStdString();
    EXPECT_TRUE(keyboardFound_.isEmpty()) << keyboardFound_.size() << " fault(s) of the keyboard: a button that ignores Enter, a focus stop unseen, a tab opened without the focus:\n" << keyboardFound_.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryScreenWalkTest, ::testing::Values(AppLanguage::english, AppLanguage::arabic), languageName);

// Every tab, open while the theme changes and changes back, is drawn in the colours of the theme it
// changed to: no widget of the window keeps a colour of the theme before in a style sheet it set
// itself.
TEST(EveryScreenThemeWalkTest, EveryTabOpenWhileTheThemeChangesTakesTheNewThemesColours) {
    TestAppWindow run;
    run.show();
    run.context().uiPreferenceStore().waitForDone();
    const TourBook book = TourBook::write(run, TourNames::plain());
    run.context().operatorSession().signIn(book.owner);
    auto* shell = run.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);

    QStringList found;
    const auto switchTheme = [&](const QString& tab) {
        const AppTheme before = AppTheme::of(&run.window());
        const AppTheme target = before.isDark() ? AppTheme::light() : AppTheme::dark();
        const QString state = tab + (target.isDark() ? QStringLiteral(", to dark") : QStringLiteral(", to light"));
        run.context().themeMode().toggle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return AppTheme::of(&run.window()) == target; }, 5000)) << state.toStdString();
        EXPECT_TRUE(settleScreens(run, &run.window())) << state.toStdString();
        for (const QString& finding : ScreenWalker::staleThemeFindings(&run.window(), before, AppTheme::of(&run.window()))) {
            found << state + QStringLiteral(": ") + finding;
        }
    };
    forEachWorkspaceTab(run, [&](WorkspaceTabType type, QWidget*) {
        switchTheme(workspaceTabTypeName(type));
        switchTheme(workspaceTabTypeName(type));
    });
    EXPECT_TRUE(found.isEmpty()) << found.size() << " colour(s) of the theme before:\n" << found.join(u'\n').toStdString();
}
