/*
 * Drives the integrity audit tab from the keyboard and checks after the keys that act on it that
 * the focus rests on the button that runs the audit again. The helper has to run before the tab
 * opens: it posts a voucher through the repositories, then alters a stored balance over a second
 * SQLite connection, which gives the audit something to fix. The test reruns the audit with
 * findings shown, applies the fix and reruns once more, waiting for the loaded state before each
 * look at the focus.
 */
#include "data/providers/company_scope.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/integrity/presentation/data_integrity_audit_screen.h"
#include "support/focus_after_actions.h"

#include <sqlite3.h>

namespace {

// A payment of 450.00 from Cash to Office expenses, whose stored balance another connection then
// sets to 500.00: the audit has findings, one of them fixable.
void postAndDamage(CompanyScope& scope, std::int64_t owner) {
    AppDatabase& db = scope.database();
    const auto group = [&db](const char* name) {
        // front() is taken without a check for rows, so the name must be that of a group already
        // in the database.
        return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    };
    const std::int64_t currency = db.currencies().selectOne()->id;
    const std::int64_t cash = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Cash"), group("Assets"), currency));
    const std::int64_t expense = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Office expenses"), group("Expenses"), currency));
    scope.vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::payment, .voucherNumber = QStringLiteral("PAY-0001"), .voucherDate = QDateTime(QDate(2025, 3, 2), QTime(10, 0)),
        .lines = {VoucherLineInput{.ledgerId = expense, .amountMinor = 45000, .currencyId = currency},
                  VoucherLineInput{.ledgerId = cash, .amountMinor = -45000, .currencyId = currency, .lineOrder = 1}},
        .operatorId = owner});
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.filePath().toUtf8().constData(), &raw), SQLITE_OK);
    // Only the stored figure changes; the posted line still gives 45000, so the two differ by
    // 5000, which is 50.00.
    const QByteArray sql = QStringLiteral("UPDATE ledgers SET current_balance_minor = 50000 WHERE id = %1").arg(expense).toUtf8();
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

}  // namespace

// The audit run again from its button, with findings shown and with none: the keyboard stays on the
// button, so a second Enter runs it once more; a fix applied leaves it on the screen.
TEST_P(FocusAfterActionsTest, RunningTheAuditAgainKeepsTheKeyboardOnItsButton) {
    CompanyScope& scope = *run_.context().activeCompany().scope();
    run_.context().operatorSession().signIn(owner_);
    postAndDamage(scope, owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* audit = openTab<DataIntegrityAuditScreen>(shell, WorkspaceTabType::dataIntegrityAudit);
    ASSERT_NE(audit, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isLoaded() && audit->fixButtons().size() == 1; }, 10000));
    QPushButton* again = audit->refreshButton();
    ASSERT_TRUE(run_.tabTo(again));
    // There is no tabbing between the presses: the second Return reaches the button only if the
    // run before it left the focus there.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Return, Qt::Key_Space}) {
        // Nothing touches the books between these runs, so each must end with as many findings as
        // were shown before it.
        const int shown = audit->findingTexts().size();
        press(key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isLoaded() && audit->findingTexts().size() == shown; }, 10000));
        expectFocusAfter(QStringLiteral("%1 on Run audit again").arg(key == Qt::Key_Space ? "Space" : "Enter"),
                         [again](QWidget* focus) { return focus == again; });
    }
    run_.shoot(picture(QStringLiteral("audit_run_again")));

    ASSERT_TRUE(run_.tabTo(audit->fixButtons().front()));
    press(Qt::Key_Space);
    // The applied fix takes away the button that held the focus, so the focus has to be handed to
    // another widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isLoaded() && audit->fixButtons().isEmpty(); }, 10000));
    expectFocusAfter(QStringLiteral("Space on Fix"), [again](QWidget* focus) { return focus == again; });
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isLoaded(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Run audit again with nothing to fix"), [again](QWidget* focus) { return focus == again; });
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
