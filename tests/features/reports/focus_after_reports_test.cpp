#include "core/widgets/keyboard_row.h"
#include "data/providers/company_scope.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/ledger_voucher_list_view.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "features/reports/presentation/trial_balance_view.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "support/focus_after_actions.h"

namespace {

std::int64_t ledgerIn(AppDatabase& db, const QString& name, const char* group) {
    const std::int64_t groupId = db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {group}).front().at(0).integer();
    return db.ledgers().insert(LedgersCompanion::insert(name, groupId, db.currencies().selectOne()->id));
}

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
    postJournal(scope, owner_, QStringLiteral("JV-3"), rent, cash, 20000);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    QWidget* quick = hub->findChild<QWidget*>(QStringLiteral("quick-trialBalance"));
    ASSERT_TRUE(run_.tabTo(quick));
    press(Qt::Key_Return);
    auto* tb = qobject_cast<TrialBalanceView*>(hub->topBody());
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->isLoaded() && qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
    const auto rowOf = [](std::int64_t ledger) {
        return [name = QStringLiteral("ledgerRow-%1").arg(ledger)](QWidget* focus) { return focus->objectName() == name; };
    };
    // Rent's row, then a posting that brings a new ledger onto the statement.
    ASSERT_TRUE(run_.tabTo(tb->findChild<KeyboardRow*>(QStringLiteral("ledgerRow-%1").arg(rent))));
    const int computed = tb->recomputeCount();
    // A name the user typed, in whichever language the screen reads.
    ScreenWalker::rememberTypedText(QStringLiteral("Electricity"));
    postJournal(scope, owner_, QStringLiteral("JV-4"), ledgerIn(scope.database(), QStringLiteral("Electricity"), "Expenses"), cash, 1500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->recomputeCount() > computed && tb->isLoaded() && !tb->isRecomputing(); }, 10000));
    expectFocusAfter(QStringLiteral("a new ledger on the Trial Balance"), rowOf(rent));

    // Rent's postings, then its second posting's voucher.
    press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 3);
    auto* postings = qobject_cast<LedgerVoucherListView*>(hub->topBody());
    ASSERT_NE(postings, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->list()->rowCount() > 1 && postings->list()->focusedIndex() == 0; }, 10000));
    press(Qt::Key_Down);
    ASSERT_EQ(postings->list()->focusedIndex(), 1);
    press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 4);
    auto* detail = qobject_cast<VoucherDetailView*>(hub->topBody());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isLoaded(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on a posting"), [&](QWidget* focus) { return focus == detail || detail->isAncestorOf(focus); });

    press(Qt::Key_Escape);
    ASSERT_EQ(hub->depth(), 3);
    expectFocusAfter(QStringLiteral("Esc on the voucher"), [&](QWidget* focus) {
        return postings->isAncestorOf(focus) && postings->list()->focusedIndex() == 1;
    });
    run_.shoot(picture(QStringLiteral("back_from_voucher")));
    press(Qt::Key_Escape);
    ASSERT_EQ(hub->depth(), 2);
    expectFocusAfter(QStringLiteral("Esc on the ledger's postings"), rowOf(rent));
    run_.shoot(picture(QStringLiteral("back_from_postings")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
