/*
 * Checks that the keyboard keeps its place in the reports hub, both when drilling down and coming
 * back and when the books change under an open report. Reports open as frames on top of the hub,
 * so the tests follow the depth and the top body as Enter goes down and Esc comes up. Journals
 * posted straight through the company scope make an open report read itself again. Since that may
 * replace rows and buttons, the tests wait for signs of a new reading before they look at the
 * focus, and find controls by name or visibility.
 */
#include "core/widgets/keyboard_row.h"
#include "core/widgets/report_export_toolbar.h"
#include "data/providers/company_scope.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/ledger_voucher_list_view.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "features/reports/presentation/trial_balance_view.h"
#include "features/reports/presentation/vat_return_view.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "support/focus_after_actions.h"

namespace {

// Creates a ledger under an existing group and returns its id. The group and at least one currency
// must be in the database already, as both results are used without a check.
std::int64_t ledgerIn(AppDatabase& db, const QString& name, const char* group) {
    const std::int64_t groupId = db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {group}).front().at(0).integer();
    return db.ledgers().insert(LedgersCompanion::insert(name, groupId, db.currencies().selectOne()->id));
}

// Posts a two-line journal that sums to zero: the debit ledger gets the amount and the credit
// ledger its negative. JV-1, for example, is 500000 on Cash and -500000 on Capital. The date is
// fixed, so all journals fall on the same day.
void postJournal(CompanyScope& scope, std::int64_t owner, const QString& number, std::int64_t debit, std::int64_t credit, std::int64_t minor) {
    const std::int64_t currency = scope.database().currencies().selectOne()->id;
    scope.vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::journal, .voucherNumber = number, .voucherDate = QDateTime(QDate(2025, 3, 2), QTime(10, 0)),
        .lines = {VoucherLineInput{.ledgerId = debit, .amountMinor = minor, .currencyId = currency},
                  VoucherLineInput{.ledgerId = credit, .amountMinor = -minor, .currencyId = currency, .lineOrder = 1}},
        .operatorId = owner});
}

}  // namespace

// Down the Trial Balance's drill frames and back with Esc, the keyboard comes back to the row each
// frame was opened from; new figures arriving meanwhile leave it on the same ledger's row.
TEST_P(FocusAfterActionsTest, BackFromADrillTheRowItWasOpenedFromHasTheKeyboard) {
    run_.context().operatorSession().signIn(owner_);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const std::int64_t cash = ledgerIn(scope.database(), QStringLiteral("Cash"), "Assets");
    const std::int64_t capital = ledgerIn(scope.database(), QStringLiteral("Capital"), "Liabilities");
    const std::int64_t rent = ledgerIn(scope.database(), QStringLiteral("Rent"), "Expenses");
    postJournal(scope, owner_, QStringLiteral("JV-1"), cash, capital, 500000);
    postJournal(scope, owner_, QStringLiteral("JV-2"), rent, cash, 40000);
    // A second posting on Rent, so that its list has a row below the first to move down to.
    postJournal(scope, owner_, QStringLiteral("JV-3"), rent, cash, 20000);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    QWidget* quick = hub->findChild<QWidget*>(QStringLiteral("quick-trialBalance"));
    ASSERT_TRUE(run_.tabTo(quick));
    press(Qt::Key_Return);
    // The top body is the frame opened last; the cast gives null if another kind of view was
    // opened.
    auto* tb = qobject_cast<TrialBalanceView*>(hub->topBody());
    ASSERT_NE(tb, nullptr);
    // The view has to put the keyboard on a row by itself once loaded, as no key is pressed here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->isLoaded() && qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
    // Compares by a name that holds the ledger's id, so the check still works when the row widget
    // has been replaced by a new one for the same ledger.
    const auto rowOf = [](std::int64_t ledger) {
        return [name = QStringLiteral("ledgerRow-%1").arg(ledger)](QWidget* focus) { return focus->objectName() == name; };
    };
    // Rent's row, then a posting that brings a new ledger onto the statement.
    ASSERT_TRUE(run_.tabTo(tb->findChild<KeyboardRow*>(QStringLiteral("ledgerRow-%1").arg(rent))));
    // Taken before the posting, so the wait below can tell the new computation from the one
    // already done.
    const int computed = tb->recomputeCount();
    // A name the user typed, in whichever language the screen reads.
    ScreenWalker::rememberTypedText(QStringLiteral("Electricity"));
    // The inner call creates the ledger and hands its id on as the debit side, so the statement
    // gains a row it did not have.
    postJournal(scope, owner_, QStringLiteral("JV-4"), ledgerIn(scope.database(), QStringLiteral("Electricity"), "Expenses"), cash, 1500);
    // A higher count alone could be seen while a further computation is still running, so the view
    // must also be loaded and at rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->recomputeCount() > computed && tb->isLoaded() && !tb->isRecomputing(); }, 10000));
    expectFocusAfter(QStringLiteral("a new ledger on the Trial Balance"), rowOf(rent));

    // Rent's postings, then its second posting's voucher.
    press(Qt::Key_Return);
    // The hub itself is depth 1, the Trial Balance 2, the ledger's postings 3 and a voucher 4.
    ASSERT_EQ(hub->depth(), 3);
    auto* postings = qobject_cast<LedgerVoucherListView*>(hub->topBody());
    ASSERT_NE(postings, nullptr);
    // The list is expected to start on its first row by itself; Down is pressed only then, as it
    // would otherwise not lead to the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->list()->rowCount() > 1 && postings->list()->focusedIndex() == 0; }, 10000));
    press(Qt::Key_Down);
    ASSERT_EQ(postings->list()->focusedIndex(), 1);
    press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 4);
    auto* detail = qobject_cast<VoucherDetailView*>(hub->topBody());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isLoaded(); }, 10000));
    // The view itself or something inside it may hold the focus; what matters is that it left the
    // list underneath.
    expectFocusAfter(QStringLiteral("Enter on a posting"), [&](QWidget* focus) { return focus == detail || detail->isAncestorOf(focus); });

    press(Qt::Key_Escape);
    ASSERT_EQ(hub->depth(), 3);
    expectFocusAfter(QStringLiteral("Esc on the voucher"), [&](QWidget* focus) {
        // Index 1 is the posting that was opened. A list that started over on coming back would
        // stand at 0.
        return postings->isAncestorOf(focus) && postings->list()->focusedIndex() == 1;
    });
    run_.shoot(picture(QStringLiteral("back_from_voucher")));
    press(Qt::Key_Escape);
    ASSERT_EQ(hub->depth(), 2);
    // The statement was recomputed with one more ledger before the drill, so the row is known by
    // Rent's id and not by its position.
    expectFocusAfter(QStringLiteral("Esc on the ledger's postings"), rowOf(rent));
    run_.shoot(picture(QStringLiteral("back_from_postings")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// The books changing under an export button read the report again: the keyboard stays on that
// button, so the next Enter exports the figures now shown and never opens a row instead. Each
// report that rebuilds its toolbar with its body: the Trial Balance, a voucher, the VAT return.
TEST_P(FocusAfterActionsTest, AnExportButtonKeepsTheKeyboardWhileTheReportIsReadAgain) {
    run_.context().operatorSession().signIn(owner_);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const std::int64_t cash = ledgerIn(scope.database(), QStringLiteral("Cash"), "Assets");
    const std::int64_t capital = ledgerIn(scope.database(), QStringLiteral("Capital"), "Liabilities");
    postJournal(scope, owner_, QStringLiteral("JV-1"), cash, capital, 500000);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    // Starts at 1 because JV-1 is posted already; the helper below counts up before use, so its
    // first journal is JV-2 on "Expense 2".
    int journals = 1;
    // The export button of `view`'s shown toolbar, whichever toolbar that is by now.
    const auto shownButton = [](QWidget* view, QPushButton* (ReportExportToolbar::*button)() const) -> QPushButton* {
        for (ReportExportToolbar* toolbar : view->findChildren<ReportExportToolbar*>()) {
            if (toolbar->isVisible()) return (toolbar->*button)();
        }
        return nullptr;
    };
    // Tabs to `button` of `view`, changes the books with a new ledger, waits for `readAgain` (given
    // the button before) and checks the keyboard stayed.
    using ReadAgain = std::function<bool(QPushButton* before)>;
    // A failed ASSERT in here returns from the lambda only, and the test goes on with the next
    // report.
    const auto changeTheBooksOn = [&](QWidget* view, QPushButton* (ReportExportToolbar::*button)() const, const QString& what,
                                      const ReadAgain& readAgain) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownButton(view, button) != nullptr; }, 10000)) << what.toStdString();
        // A guarded pointer turns null when the button is destroyed. A plain one could come to
        // equal a new button placed at the same address, and the comparison with the old button
        // would then mislead.
        QPointer<QPushButton> before = shownButton(view, button);
        ASSERT_TRUE(run_.tabTo(before)) << what.toStdString();
        const QString name = QStringLiteral("Expense %1").arg(++journals);
        ScreenWalker::rememberTypedText(name);
        // A new ledger for each change, so the books differ in their accounts as well as in their
        // amounts.
        postJournal(scope, owner_, QStringLiteral("JV-%1").arg(journals), ledgerIn(scope.database(), name, "Expenses"), cash, 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readAgain(before); }, 10000)) << what.toStdString();
        expectFocusAfter(what + QStringLiteral(", the books changed"), [&](QWidget* focus) {
            // The button is looked up again, so the focus must be on the one now shown, be it the
            // old button or its replacement.
            return focus == shownButton(view, button) && focus->isVisible();
        });
    };

    ASSERT_TRUE(run_.tabTo(hub->findChild<QWidget*>(QStringLiteral("quick-trialBalance"))));
    press(Qt::Key_Return);
    auto* tb = qobject_cast<TrialBalanceView*>(hub->topBody());
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->isLoaded() && qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
    const int computed = tb->recomputeCount();
    changeTheBooksOn(tb, &ReportExportToolbar::pdfButton, QStringLiteral("PDF of the Trial Balance"),
                     [&](QPushButton*) { return tb->recomputeCount() > computed && tb->isLoaded() && !tb->isRecomputing(); });
    run_.shoot(picture(QStringLiteral("trial_balance_export_kept")));

    // Down to the first voucher behind Cash.
    const QList<KeyboardRow*> cashRows = tb->findChildren<KeyboardRow*>(QStringLiteral("ledgerRow-%1").arg(cash));
    // More than one row may carry this name, for instance while an old one waits to be deleted, so
    // the visible one is taken.
    const auto shownCash = std::find_if(cashRows.begin(), cashRows.end(), [](const KeyboardRow* row) { return row->isVisible(); });
    ASSERT_NE(shownCash, cashRows.end());
    ASSERT_TRUE(run_.tabTo(*shownCash));
    press(Qt::Key_Return);
    auto* postings = qobject_cast<LedgerVoucherListView*>(hub->topBody());
    ASSERT_NE(postings, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->list()->rowCount() > 0 && postings->list()->focusedIndex() == 0; }, 10000));
    press(Qt::Key_Return);
    auto* detail = qobject_cast<VoucherDetailView*>(hub->topBody());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isLoaded(); }, 10000));
    // The voucher and the VAT return draw their whole body again from what they read, toolbar and all.
    const int read = detail->recomputeCount();
    changeTheBooksOn(detail, &ReportExportToolbar::excelButton, QStringLiteral("Excel of a voucher"), [&](QPushButton* before) {
        QPushButton* shown = shownButton(detail, &ReportExportToolbar::excelButton);
        // Both signs are required: the count shows that the voucher was read again, the different
        // button that its body was drawn anew.
        return detail->recomputeCount() > read && shown && shown != before;
    });
    run_.shoot(picture(QStringLiteral("voucher_export_kept")));
    // The depth is read once and then counted down. From the voucher at depth 4 this presses Esc
    // three times, which the next assertion confirms.
    for (int frames = hub->depth(); frames > 1; --frames) press(Qt::Key_Escape);

    ASSERT_EQ(hub->depth(), 1);
    ASSERT_TRUE(run_.tabTo(hub->findChild<QWidget*>(QStringLiteral("card-vatReturn"))));
    press(Qt::Key_Return);
    auto* vat = qobject_cast<VatReturnView*>(hub->topBody());
    ASSERT_NE(vat, nullptr);
    // The view and its toolbar are waited for together, since the helper needs a shown button to
    // start from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vat->isLoaded() && shownButton(vat, &ReportExportToolbar::printButton) != nullptr; }, 10000));
    changeTheBooksOn(vat, &ReportExportToolbar::printButton, QStringLiteral("Print of the VAT return"), [&](QPushButton* before) {
        QPushButton* shown = shownButton(vat, &ReportExportToolbar::printButton);
        // No count is used for this report; a shown button other than the earlier one is the proof
        // that the body was built again.
        return vat->isLoaded() && shown && shown != before;
    });
    run_.shoot(picture(QStringLiteral("vat_return_export_kept")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
