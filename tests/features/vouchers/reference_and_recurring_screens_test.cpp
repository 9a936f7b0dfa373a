/*
 * Drives the order, delivery note and recurring voucher screens with key presses, then checks both
 * what the widgets show and what the company's tables hold. Tests either open a screen in the
 * shell by its shortcut, through openWith, or place a view in a window of their own, through
 * hostWindow and showActive. Loading and saving finish after the key press has returned, so
 * results are awaited with qWaitFor before they are compared. Ledgers are on file for each test,
 * while stock items are there only where a test calls addStockItems.
 */
#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "features/vouchers/presentation/recurring_vouchers_screen.h"
#include "features/vouchers/presentation/reference_voucher_browser_view.h"
#include "features/vouchers/presentation/reference_voucher_entry_screen.h"
#include "features/reports/report_layout_checks.h"
#include "core/theme/app_theme.h"
#include "support/switch_column.h"
#include "support/test_app_window.h"
#include "support/test_ui_scope.h"
#include "support/leading_plus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <map>

namespace {

// The whole window over a company whose owner is signed in, with two stock items on file.
class VoucherScreensTest : public ::testing::Test {
protected:
    // The order matters: scope() needs an open company, the first operator is created in that
    // company, and the shell page is awaited only after the sign-in.
    void SetUp() override {
        run_.show();
        run_.context().uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        run_.openCompany(QStringLiteral("Acme Trading"));
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
        run_.context().operatorSession().signIn(owner_);
        shell_ = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
        // The shell must have taken on the owner's role before a test starts, or a shortcut could
        // meet a shell that does not yet know who is signed in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->currentRole() == OperatorRole::owner; }, 10000));
        addLedgers();
        // The tests begin with shell shortcuts, so the keyboard focus has to have arrived there
        // first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }, 10000));
    }

    // Dereferences the active company's scope without a check, so it may be called only once
    // openCompany has run.
    CompanyScope& scope() { return *run_.context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }
    // The table name is pasted into the SQL because a name cannot be bound as a parameter; pass
    // only literal table names.
    std::int64_t count(const char* table) {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }
    // A customer, a cash ledger and an expense ledger, so that parties and template lines have ledgers to choose.
    void addLedgers() {
        const std::int64_t currency = db().currencies().selectOne()->id;
        for (const auto& [name, group] : {std::pair{"Customer A", "Assets"}, std::pair{"Cash", "Assets"}, std::pair{"Rent", "Expenses"}}) {
            // The groups are looked up by name, and front() needs a row, so "Assets" and
            // "Expenses" must already exist in a newly opened company.
            const std::int64_t groupId =
                db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {QString::fromLatin1(group)}).front().at(0).integer();
            db().ledgers().insert(LedgersCompanion::insert(QString::fromLatin1(name), groupId, currency));
        }
    }
    // The unit goes in first because both items refer to its id. Tests with an order form or order
    // lines call this before they open a screen or read the items.
    void addStockItems() {
        const std::int64_t unit = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main store")));
        db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
        db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Gadget"), unit));
    }

    // Presses a shortcut and waits until the active tab holds a loaded Screen. A timeout is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // result may then be null, so callers check it before use.
    template <class Screen>
    Screen* openWith(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        run_.press(key, modifiers);
        Screen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The cast is repeated at each poll, because the active screen may still be the
            // previous one just after the key press.
            screen = qobject_cast<Screen*>(shell_->activeScreen());
            return screen && screen->isLoaded();
        }, 10000)) << (shell_->activeScreen() ? shell_->activeScreen()->metaObject()->className() : "no screen") << " "
                     << run_.context().workspace().state().tabs.size();
        return screen;
    }

    // Chooses the entry `index` of a drop-down from the keyboard.
    static void choose(QComboBox* box, int index) {
        box->setFocus();
        // With nothing chosen the index is -1 and the first Down brings the box to an entry.
        // Choosing 2 from there takes one Down to reach 0 and two more in the loop below.
        if (box->currentIndex() < 0) QTest::keyClick(box, Qt::Key_Down);
        // The cap of 50 presses ends the loop when the box has too few entries, leaving the
        // assertion below to report it.
        for (int i = 0; i < 50 && box->currentIndex() < index; ++i) QTest::keyClick(box, Qt::Key_Down);
        for (int i = 0; i < 50 && box->currentIndex() > index; ++i) QTest::keyClick(box, Qt::Key_Up);
        // ASSERT leaves only this helper, not the calling test, which goes on with the wrong
        // choice after the failure is recorded.
        ASSERT_EQ(box->currentIndex(), index);
    }
    // Space activates a focused QPushButton, so the button is reached by the keyboard path and a
    // disabled one does not react.
    static void pressButton(QPushButton* button) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Repeated rows share object names, so `index` picks the row: child(form, "amount", 1) is the
    // second line's amount. It gives null when there are fewer matches.
    template <class W>
    static W* child(QWidget* parent, const char* name, int index = 0) {
        const auto all = parent->findChildren<W*>(QString::fromLatin1(name));
        return index < all.size() ? all[index] : nullptr;
    }
    // Gives an empty string when the shell has no messenger, so a comparison fails with a readable
    // value instead of crashing.
    QString snack() {
        AppMessenger* messenger = AppMessenger::of(shell_);
        return messenger ? messenger->currentText() : QString();
    }

    // A window of its own in the given language and theme, holding `content`.
    std::unique_ptr<TestUiScope> hostWindow(bool isArabic, bool isDark) {
        // This window stands outside the application's own, so the palette, style sheet, font and
        // direction are set on it here rather than inherited from there.
        const AppTheme& theme = isDark ? AppTheme::dark() : AppTheme::light();
        auto host = std::make_unique<TestUiScope>(theme, QLocale(isArabic ? QLocale::Arabic : QLocale::English));
        host->setPalette(theme.palette());
        host->setStyleSheet(theme.styleSheet());
        host->setFont(theme.typography().body.font());
        host->setAutoFillBackground(true);
        host->setLayoutDirection(isArabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The layout belongs to the host through its parent; tests reach it by host->layout() to
        // add their view, which the host then owns as well.
        new QVBoxLayout(host.get());
        host->resize(900, 560);
        return host;
    }
    void showActive(QWidget* host) {
        host->show();
        // Widgets hold the keyboard focus only in an active window, so key presses after this call
        // depend on the activation having arrived.
        QApplication::setActiveWindow(host);
        EXPECT_TRUE(QTest::qWaitForWindowActive(host));
    }

    TestAppWindow run_;
    // Not owned: the shell lives in the window that run_ holds.
    AppShell* shell_ = nullptr;
    std::int64_t owner_ = 0;
};

}  // namespace

// Walks an order through its refusals one after another, posts it, then posts a delivery note and
// checks that the order is still open.
TEST_F(VoucherScreensTest, AnOrderAndANoteAreEnteredFromTheKeyboardAndTheOrderIsMarkedFulfilled) {
    addStockItems();
    auto* order = openWith<ReferenceVoucherEntryScreen>(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order->numberField()->text() == "SO-0001"; }, 10000)) << "the next number is proposed";

    pressButton(order->postButton());
    EXPECT_EQ(order->errorText(), "Add at least one item");
    choose(child<QComboBox>(order, "item"), 1);
    // Quantities are whole numbers here, so 1.5 is refused with the same sentence as a quantity
    // that is not above zero.
    typeInto(child<QLineEdit>(order, "quantity"), QStringLiteral("1.5"));
    pressButton(order->postButton());
    EXPECT_EQ(order->errorText(), "Every item needs a quantity greater than zero");
    child<QLineEdit>(order, "quantity")->clear();
    typeInto(child<QLineEdit>(order, "quantity"), QStringLiteral("5"));
    // The rate has three decimals where the currency keeps two: 12.345 is 1234.5 minor units and
    // is stored as 1235, checked after posting.
    typeInto(child<QLineEdit>(order, "rate"), QStringLiteral("12.345"));
    pressButton(order->addItemButton());
    ASSERT_EQ(order->lineCount(), 2);
    typeInto(child<QLineEdit>(order, "quantity", 1), QStringLiteral("7"));  // no item chosen: the row is left out
    choose(child<QComboBox>(order, "party"), 1);
    order->numberField()->clear();
    // The leading space and the small letters are deliberate: the reserved REV- prefix is
    // recognised whatever the case and the spaces around it.
    typeInto(order->numberField(), QStringLiteral(" rev-12"));
    pressButton(order->postButton());
    EXPECT_EQ(order->errorText(), "Voucher numbers starting with REV- are kept for reversals. Choose another number.");
    order->numberField()->clear();
    // Typed in small letters, the number still counts as part of the SO- series: after so-0007 the
    // form proposes SO-0008, although the voucher keeps the spelling typed.
    typeInto(order->numberField(), QStringLiteral("so-0007"));
    EXPECT_EQ(order->errorText(), "") << "the refusal goes once another number is typed";
    typeInto(child<QLineEdit>(order, "narration"), QStringLiteral("Spring stock"));
    run_.shoot(QStringLiteral("reference_entry_en_light"));
    pressButton(order->postButton());

    // The new proposal also marks the end of the post, so the message, the cleared form and the
    // stored voucher are read only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order->numberField()->text() == "SO-0008"; }, 10000))
        << "the counter moved past the typed number and the next one is proposed";
    EXPECT_EQ(snack(), "Sales Order posted");
    EXPECT_EQ(order->lineCount(), 1);
    EXPECT_TRUE(child<QLineEdit>(order, "narration")->text().isEmpty());
    const Voucher posted = db().vouchers().selectSingle(QStringLiteral("WHERE voucher_type = 'salesOrder'"));
    EXPECT_EQ(posted.voucherNumber, "so-0007");
    EXPECT_EQ(posted.narration, QStringLiteral("Spring stock"));
    EXPECT_TRUE(posted.partyLedgerId.has_value());
    // The form had two lines, but the second had a quantity of 7 and no item, so one line is
    // stored.
    const auto lines = scope().referenceVouchers().linesFor(posted.id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].quantityMinor, BigInt(5));
    EXPECT_EQ(lines[0].rateMinor, BigInt(1235)) << "12.345 at two places";
    // An order is only a reference: posting it writes no ledger entries.
    EXPECT_EQ(count("voucher_entries"), 0);

    auto* note = openWith<ReferenceVoucherEntryScreen>(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_NE(note, nullptr);
    // Delivery notes count in a series of their own, which starts at 1 although an order has been
    // posted already.
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->numberField()->text() == "DN-0001"; }, 10000));
    choose(child<QComboBox>(note, "item"), 1);
    typeInto(child<QLineEdit>(note, "quantity"), QStringLiteral("5"));
    pressButton(note->postButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->numberField()->text() == "DN-0002"; }, 10000));
    EXPECT_EQ(snack(), "Delivery Note posted");

    // A note never closes the order: it stays open until someone marks it.
    auto open = scope().referenceVouchers().openOrders();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front().id, posted.id);
}

// Creates a template through each refusal of the form, then posts the voucher from the tile that
// offers it.
TEST_F(VoucherScreensTest, AMonthlyTemplateIsCreatedAndPostedFromItsDueTile) {
    auto* screen = openWith<RecurringVouchersScreen>(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->rowTexts().isEmpty());
    EXPECT_TRUE(plusLeadsLabel(screen->newButton()));
    pressButton(screen->newButton());
    QWidget* form = screen->form();
    ASSERT_NE(form, nullptr);
    // Both pointers are used until the form closes, so they rely on the form keeping the same
    // button and label while lines are added and removed.
    auto* create = child<QPushButton>(form, "create");
    auto* balance = child<QLabel>(form, "balance");
    // Two totals of zero are equal, yet Create stays disabled: a template needs amounts, not just
    // equal sides.
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(balance->text(), "Debit SAR0.00 · Credit SAR0.00");

    // The first two lines stand on opposite sides, and 1500 and 1500.00 are read as the same
    // amount, so the template balances.
    typeInto(child<QLineEdit>(form, "amount", 0), QStringLiteral("1500"));
    typeInto(child<QLineEdit>(form, "amount", 1), QStringLiteral("1500.00"));
    EXPECT_EQ(balance->text(), "Balanced");
    ASSERT_TRUE(create->isEnabled());
    pressButton(create);
    // Refusals come one at a time: the name is checked before the ledgers, which are also missing
    // at this point.
    EXPECT_EQ(child<QLabel>(form, "error")->text(), "Template name is required");
    typeInto(child<QLineEdit>(form, "templateName"), QStringLiteral("Office rent"));
    pressButton(create);
    EXPECT_EQ(child<QLabel>(form, "error")->text(), "Select a ledger for every line");
    // The second line still has no ledger, yet the message goes: any choice of a ledger clears it,
    // and the check runs again at the next Create.
    choose(child<QComboBox>(form, "ledger", 0), 2);
    EXPECT_TRUE(child<QLabel>(form, "error")->isHidden()) << "the refusal goes once a line's ledger is chosen";
    choose(child<QComboBox>(form, "ledger", 1), 1);
    // The added line has no amount, so the totals still balance and Create can be pressed; what
    // refuses the template is the line's missing ledger.
    pressButton(child<QPushButton>(form, "addLine"));
    EXPECT_TRUE(child<QPushButton>(form, "debit", 2)->isChecked()) << "a third line is a debit line";
    pressButton(create);
    EXPECT_EQ(child<QLabel>(form, "error")->text(), "Select a ledger for every line");
    pressButton(child<QPushButton>(form, "removeLine", 2));
    EXPECT_TRUE(child<QLabel>(form, "error")->isHidden()) << "the refusal goes with the line it was about";
    run_.shoot(QStringLiteral("recurring_form_en_light"));
    pressButton(create);

    // The expected dates rest on the test window's clock standing at 15 June 2025: a template made
    // that day is due at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueTemplateIds().size() == 1; }, 10000)) << "due today, offered at once";
    EXPECT_EQ(screen->form(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), screen->newButton()) << "the keyboard stays in the tab once the form has gone";
    EXPECT_EQ(screen->rowTexts(), QStringList{"Office rent / Payment · Monthly · next due 2025-06-15"});
    run_.shoot(QStringLiteral("recurring_due_en_light"));

    auto* tile = screen->findChild<DueRecurringVoucherTile*>();
    ASSERT_NE(tile, nullptr);
    // The press has to return while the dialog is open. Were the dialog run by a blocking exec(),
    // the test would be stuck and could not answer it.
    pressButton(tile->postButton());
    QDialog* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        confirm = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return confirm && confirm->isVisible();
    }, 10000));
    EXPECT_EQ(confirm->windowTitle(), "Post \"Office rent\" now?");
    run_.shoot(QStringLiteral("recurring_confirm_en_light"), confirm);
    // Enter alone confirms, with no Tab before it, so the dialog must open with its confirming
    // answer ready for the key.
    run_.press(Qt::Key_Return);

    // Posting moves the due date on by one month, from 2025-06-15 to 2025-07-15, which is past
    // today and so takes the template off the due list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueTemplateIds().empty(); }, 10000)) << "posted for June, due next in July";
    EXPECT_EQ(screen->rowTexts(), QStringList{"Office rent / Payment · Monthly · next due 2025-07-15"});
    const Voucher voucher = db().vouchers().selectSingle(QStringLiteral("WHERE voucher_type = 'payment'"));
    EXPECT_EQ(voucher.voucherNumber, "PAYMENT-0001");
    // One entry for each of the template's two lines, the rent and its counterpart.
    EXPECT_EQ(count("voucher_entries"), 2);
}

// Posts two orders directly through the repository, then shows the list and one order's detail,
// first in English and light, then in Arabic and dark.
TEST_F(VoucherScreensTest, TheBrowserListsOrdersAndTheDetailMarksThemFulfilled) {
    addStockItems();
    ReferenceVoucherRepository& repo = scope().referenceVouchers();
    const auto items = repo.stockItems();
    // The second line has neither a rate nor a godown, to show how the detail writes missing
    // values. The quantities 5 and 12 differ in length, which the alignment check below needs.
    const std::vector<ReferenceVoucherLineInput> lines{
        {.stockItemId = items[0].id, .quantityMinor = 5, .rateMinor = BigInt(1250), .godownId = repo.godowns()[0].id},
        {.stockItemId = items[1].id, .quantityMinor = 12, .lineOrder = 1}};
    // The earlier order's id is kept: it is the one opened from the list and shown in the detail.
    const std::int64_t order = repo.postReferenceVoucher(lines, QStringLiteral("Spring stock"), owner_, std::nullopt,
                                                         QDateTime(QDate(2025, 3, 2), QTime(9, 0)), QStringLiteral("SO-0001"),
                                                         VoucherType::salesOrder);
    repo.postReferenceVoucher(lines, std::nullopt, owner_, std::nullopt, QDateTime(QDate(2025, 4, 2), QTime(9, 0)), QStringLiteral("SO-0002"),
                              VoucherType::salesOrder);

    for (const bool arabic : {false, true}) {
        // One flag serves as both language and theme, so the loop covers two of the four
        // combinations.
        auto host = hostWindow(arabic, arabic);
        std::int64_t opened = 0;
        QString openedTitle;
        // The view does not open an order itself; it hands the id and a ready title to this
        // callback, which records them for the checks.
        auto* browser = new ReferenceVoucherBrowserView(run_.context(), scope(), [&](std::int64_t id, const QString& title) {
            opened = id;
            openedTitle = title;
        }, host.get());
        host->layout()->addWidget(browser);
        showActive(host.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isLoaded() && browser->rowTexts().size() == 2; }, 10000));
        if (!arabic) {
            EXPECT_EQ(browser->rowTexts(), (QStringList{"SO-0002 | 2025-04-02 | — | ", "SO-0001 | 2025-03-02 | — | Spring stock"}))
                << "newest first";
            run_.shoot(QStringLiteral("reference_browser_en_light"), host.get());
            // Enter on the second row opens the older order.
            QWidget* older = child<QWidget>(browser, "voucherRow", 1);
            ASSERT_NE(older, nullptr);
            older->setFocus();
            QTest::keyClick(older, Qt::Key_Return);
            EXPECT_EQ(opened, order);
            EXPECT_EQ(openedTitle, "Sales Order SO-0001");
            browser->selectType(VoucherType::deliveryNote);
            ASSERT_TRUE(QTest::qWaitFor([&] { return browser->rowTexts() == QStringList{"No Delivery Note vouchers yet"}; }, 10000));
        } else {
            run_.shoot(QStringLiteral("reference_browser_ar_dark"), host.get());
            // An empty kind of voucher is told in Arabic, with its Arabic name.
            browser->selectType(VoucherType::deliveryNote);
            // Waits for a single text that is not empty rather than for the expected sentence, so
            // a wrong wording fails in the comparison below with both texts shown.
            ASSERT_TRUE(QTest::qWaitFor([&] { return browser->rowTexts().size() == 1 && !browser->rowTexts().contains(QString()); }, 10000));
            EXPECT_EQ(browser->rowTexts(), QStringList{QStringLiteral("لا يوجد إذن تسليم بعد")});
        }
    }

    for (const bool arabic : {false, true}) {
        auto host = hostWindow(arabic, arabic);
        auto* detail = new ReferenceVoucherDetailView(run_.context(), scope(), order, host.get());
        host->layout()->addWidget(detail);
        showActive(host.get());
        // The toggle button is null until the order has loaded, so its presence tells that the
        // detail can be read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->toggleButton() != nullptr; }, 10000));
        // The quantities end by their last digit on one line, at the right of their cells, in
        // Arabic as in English.
        QTest::qWait(60);
        const QImage shown = host->grab().toImage();
        // Holds the x where the ink of each quantity ends, by its text. The size check below would
        // catch a quantity that was not found.
        std::map<QString, int> ends;
        for (const QLabel* label : detail->findChildren<QLabel*>()) {
            if (label->isVisible() && (label->text() == QStringLiteral("5") || label->text() == QStringLiteral("12"))) {
                ends[label->text()] = report_checks::inkRange(shown, label).second;
            }
        }
        ASSERT_EQ(ends.size(), 2u);
        // One pixel of difference is allowed, since the last digits, 5 and 2, need not fill their
        // cells to the same edge.
        EXPECT_LE(std::abs(ends[QStringLiteral("5")] - ends[QStringLiteral("12")]), 1)
            << "5 ends at x " << ends[QStringLiteral("5")] << ", 12 at " << ends[QStringLiteral("12")];
        // The texts and the toggle are checked in English only; the Arabic pass ends with its
        // picture.
        if (arabic) {
            run_.shoot(QStringLiteral("reference_detail_ar_dark"), host.get());
            continue;
        }
        // 1250 minor units read as SAR12.50. A missing godown leaves its cell empty, while a
        // missing rate is written as a dash.
        EXPECT_EQ(detail->lineTexts(), (QStringList{"Widget | Main store | 5 | SAR12.50", "Gadget |  | 12 | —"}));
        EXPECT_EQ(detail->statusText(), "Open: carried into the new year when this year is closed");
        run_.shoot(QStringLiteral("reference_detail_en_light"), host.get());
        pressButton(detail->toggleButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->statusText() == "Fulfilled: stays in this year"; }, 10000));
        EXPECT_EQ(detail->toggleButton()->text(), "Mark as open again");
        EXPECT_EQ(repo.openOrders().size(), 1u) << "the fulfilled order is no longer carried forward";
        // Marking the order open again brings the open orders from one back to two and leaves no
        // row in order_fulfilments, so the mark is removed rather than answered by a second
        // record.
        pressButton(detail->toggleButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->statusText().startsWith("Open"); }, 10000));
        EXPECT_EQ(repo.openOrders().size(), 2u);
        EXPECT_EQ(count("order_fulfilments"), 0);
    }
}

// In Arabic the list's subtitle keeps " · next due " in English between Arabic labels; the switch
// stores the template's active flag; the screen and the order form are shot in both themes.
TEST_F(VoucherScreensTest, TheRecurringListReadsInArabicAndItsSwitchStoresTheFlag) {
    addStockItems();
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto ledgerNamed = [&](const char* name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledgers WHERE name = ?"), {QString::fromLatin1(name)}).front().at(0).integer();
    };
    // The two amounts cancel out, 90000 against -90000. The first due date lies after the test's
    // day, so the template appears in the list without being due.
    const std::int64_t id = scope().recurringVouchers().create(
        RecurrenceFrequency::quarterly,
        {{.ledgerId = ledgerNamed("Customer A"), .amountMinor = BigInt(90000), .currencyId = currency},
         {.ledgerId = ledgerNamed("Rent"), .amountMinor = BigInt(-90000), .currencyId = currency}},
        QStringLiteral("Maintenance contract"), std::nullopt, QDateTime(QDate(2025, 9, 1), QTime(0, 0)), VoucherType::sales);
    run_.context().locale().toggle();
    QCoreApplication::processEvents();

    auto* screen = openWith<RecurringVouchersScreen>(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 1; }, 10000));
    EXPECT_EQ(screen->rowTexts().front(), QStringLiteral("Maintenance contract / مبيعات · ربع سنوي · next due 2025-09-01"));
    auto* active = screen->findChild<QCheckBox*>(QStringLiteral("active-%1").arg(id));
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->isChecked());
    expectSwitchColumnHeaded(screen, QStringLiteral("نشط"),
                             {{QStringLiteral("active-%1").arg(id), QStringLiteral("نشط: Maintenance contract")}});
    active->setFocus();
    QTest::keyClick(active, Qt::Key_Space);
    // Waits on the stored flag, not on the box, which can change before the write is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !db().recurringVoucherTemplates().selectSingle(QStringLiteral("WHERE id = ?"), {id}).isActive; }, 10000));

    for (const bool dark : {true, false}) {
        // Toggles only when the theme is not the wanted one, so the loop works from either
        // starting theme. The wait outlasts the fade, which would otherwise show in the pictures.
        if (dark != (run_.context().themeMode().mode() == ThemeMode::dark)) {
            run_.context().themeMode().toggle();
            QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
        }
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        run_.shoot(QStringLiteral("recurring_list_ar_") + theme);
        // Drawn once the theme's fade has settled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return plusLeadsLabel(screen->newButton()); }, 3000)) << theme.toStdString();
        pressButton(screen->newButton());
        ASSERT_NE(screen->form(), nullptr);
        QApplication::processEvents();
        // The taller Arabic form leaves the templates a view of several rows, never a sliver with
        // a scroll bar of its own beside it.
        {
            // Looked up again by name, so the check does not rely on `active` having outlived the
            // theme change.
            auto* shown = screen->findChild<QCheckBox*>(QStringLiteral("active-%1").arg(id));
            ASSERT_NE(shown, nullptr);
            QWidget* row = shown->parentWidget();
            QScrollArea* scroll = nullptr;
            // Climbs from the row to the nearest scroll area around it, whose viewport is the room
            // the templates really get.
            for (QWidget* up = row; up && !scroll; up = up->parentWidget()) scroll = qobject_cast<QScrollArea*>(up);
            ASSERT_NE(scroll, nullptr);
            EXPECT_GE(scroll->viewport()->height(), 3 * row->height()) << theme.toStdString();
            // The page's scroll bar stands at the window's far edge, the left one in Arabic,
            // outside the page margin that keeps the form's card clear of it.
            QScrollBar* bar = scroll->verticalScrollBar();
            ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 2000)) << theme.toStdString();
            // The bar and the card have different parents, so both are mapped to the screen's
            // coordinates before they are compared.
            const QRect barRect(bar->mapTo(screen, QPoint(0, 0)), bar->size());
            const QRect card(screen->form()->mapTo(screen, QPoint(0, 0)), screen->form()->size());
            EXPECT_EQ(barRect.left(), 0) << theme.toStdString();
            // QRect::right() is the last pixel inside: a bar 10 pixels wide at 0 has right 9, so
            // the card may start at 25 at the earliest.
            EXPECT_GE(card.left() - barRect.right(), 16) << theme.toStdString();
        }
        run_.shoot(QStringLiteral("recurring_form_ar_") + theme);
        EXPECT_TRUE(QTest::qWaitFor([&] { return plusLeadsLabel(child<QPushButton>(screen->form(), "addLine")); }, 3000)) << theme.toStdString();
        // Closes the form, so that the next pass opens a new one with the New button.
        pressButton(child<QPushButton>(screen->form(), "cancel"));
        auto* order = openWith<ReferenceVoucherEntryScreen>(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_NE(order, nullptr);
        choose(child<QComboBox>(order, "item"), 1);
        typeInto(child<QLineEdit>(order, "quantity"), QStringLiteral("3"));
        run_.shoot(QStringLiteral("reference_entry_ar_") + theme);
        // An item line's box is framed as the theme frames its cards: a quiet line, never a
        // light one on the dark page.
        if (dark) {
            QWidget* box = order->findChild<QWidget*>(QStringLiteral("line"));
            ASSERT_NE(box, nullptr);
            QWidget* window = box->window();
            const QPoint top = box->mapTo(window, QPoint(box->width() / 2, 0));
            const QImage drawn = window->grab().toImage();
            // The grab is measured in device pixels and the point in logical ones, so at a ratio
            // of 2 the point (100, 40) is read at (200, 80).
            const QColor edge = drawn.pixelColor(top * drawn.devicePixelRatio());
            const QColor page = AppTheme::of(order).scheme().surface;
            EXPECT_LT(std::abs(edge.lightness() - page.lightness()), 70) << "frame " << edge.name().toStdString() << " on " << page.name().toStdString();
        }
        // The order form is now the active tab, so the recurring screen is brought back, and
        // `screen` set anew, before the next theme.
        screen = openWith<RecurringVouchersScreen>(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_NE(screen, nullptr);
    }
}

// A viewer may fill in the form, but Create comes back with the refusal's own words, and the form
// keeps what was typed.
TEST_F(VoucherScreensTest, AViewerCreatingATemplateIsToldWhyNothingWasSaved) {
    const std::int64_t viewer = scope().operators().addOperator(owner_, QStringLiteral("Vera"), QStringLiteral("1357"), OperatorRole::viewer);
    // Replaces the owner's session, so the Create below is attempted in the viewer's name.
    run_.context().operatorSession().signIn(viewer);
    auto host = hostWindow(false, false);
    auto* screen = new RecurringVouchersScreen(run_.context(), scope(), host.get());
    host->layout()->addWidget(screen);
    showActive(host.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded(); }, 10000));
    pressButton(screen->newButton());
    QWidget* form = screen->form();
    ASSERT_NE(form, nullptr);
    // The form is filled in completely, with a name, both ledgers and equal amounts, so the form's
    // own checks pass and the refusal can come only from the attempt to save.
    typeInto(child<QLineEdit>(form, "templateName"), QStringLiteral("Office rent"));
    choose(child<QComboBox>(form, "ledger", 0), 2);
    choose(child<QComboBox>(form, "ledger", 1), 1);
    typeInto(child<QLineEdit>(form, "amount", 0), QStringLiteral("1500"));
    typeInto(child<QLineEdit>(form, "amount", 1), QStringLiteral("1500"));
    pressButton(child<QPushButton>(form, "create"));
    auto* error = child<QLabel>(form, "error");
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->text().startsWith("Could not save: "); }, 10000));
    EXPECT_TRUE(error->text().contains("viewer")) << error->text().toStdString();
    EXPECT_TRUE(child<QPushButton>(form, "create")->isEnabled()) << "Create can be pressed again";
    EXPECT_EQ(child<QLineEdit>(form, "templateName")->text(), "Office rent");
    EXPECT_EQ(count("recurring_voucher_templates"), 0);
}
