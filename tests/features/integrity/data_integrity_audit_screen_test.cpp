#include "features/integrity/presentation/data_integrity_audit_screen.h"

#include "core/widgets/app_messenger.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/shell/presentation/app_shell.h"

#include <QDialog>
#include <QPushButton>

#include <sqlite3.h>

namespace {

// The owner's open year with a payment of 450.00 to an expense, whose stored balance the tests
// change behind the program's back, as a tool outside it would.
class DataIntegrityAuditScreenTest : public MastersScreensFixture {
protected:
    DataIntegrityAuditScreenTest() {
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        const std::int64_t currency = db().currencies().selectOne()->id;
        cash_ = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Cash"), group("Assets"), currency));
        expense_ = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Office expenses"), group("Expenses"), currency));
        payment_ = scope().vouchers().postVoucher(NewVoucher{
            .voucherType = VoucherType::payment, .voucherNumber = QStringLiteral("PAY-0001"),
            .voucherDate = QDateTime(QDate(2025, 3, 2), QTime(10, 0)),
            .lines = {VoucherLineInput{.ledgerId = expense_, .amountMinor = 45000, .currencyId = currency},
                      VoucherLineInput{.ledgerId = cash_, .amountMinor = -45000, .currencyId = currency, .lineOrder = 1}},
            .operatorId = owner_});
    }

    // The expense's stored balance set to 500.00 and a second posted PAY-0001 a day later, both
    // written by another connection to the file: the second has no posting in the audit trail.
    void damageBehindTheProgram() {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db().filePath().toUtf8().constData(), &raw), SQLITE_OK);
        const QByteArray sql = QStringLiteral("UPDATE ledgers SET current_balance_minor = 50000 WHERE id = %1;"
                                              "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                                              "VALUES ('copied-by-hand', 'payment', 'PAY-0001', %2, 'posted');")
                                   .arg(expense_)
                                   .arg(QDateTime(QDate(2025, 3, 3), QTime(10, 0)).toSecsSinceEpoch())
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }

    void setStoredExpense(std::int64_t minor) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db().filePath().toUtf8().constData(), &raw), SQLITE_OK);
        const QByteArray sql = QStringLiteral("UPDATE ledgers SET current_balance_minor = %1 WHERE id = %2").arg(minor).arg(expense_).toUtf8();
        EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    BigInt storedExpense() { return db().ledgers().selectOne(QStringLiteral("WHERE id = ?"), {expense_})->currentBalanceMinor; }
    std::int64_t fixRows() {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM audit_compliance_log WHERE action = 'integrity_fix_balance'"))
            .front().at(0).integer();
    }

    DataIntegrityAuditScreen* openTab() {
        window_.show();
        shell_ = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }));
        window_.press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        DataIntegrityAuditScreen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<DataIntegrityAuditScreen*>(shell_->activeScreen());
            return screen && screen->isLoaded();
        }, 10000));
        return screen;
    }
    bool runAgainFromTheKeyboard(DataIntegrityAuditScreen* screen) {
        if (!window_.tabTo(screen->refreshButton())) return false;
        window_.press(Qt::Key_Space);
        return QTest::qWaitFor([&] { return screen->isLoaded(); }, 10000);
    }

    AppShell* shell_ = nullptr;
    std::int64_t cash_ = 0, expense_ = 0, payment_ = 0;
};

const QString kTrialBalanceTitle = QStringLiteral("The Trial Balance does not balance");
const QString kLedgerTitle = QStringLiteral("\"Office expenses\"'s stored balance disagrees with its posted history");

TEST_F(DataIntegrityAuditScreenTest, RunsOpensAFindingsVoucherAndFixesAsOwnerFromTheKeyboard) {
    DataIntegrityAuditScreen* screen = openTab();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->showsAllClear());
    EXPECT_TRUE(screen->groupHeadings().isEmpty());
    EXPECT_EQ(screen->refreshButton()->toolTip(), "Run audit again");
    window_.shoot(QStringLiteral("data_integrity_audit_shell_clear_en"));

    // Changed behind the program's back: nothing tells the screen until the audit is run again.
    damageBehindTheProgram();
    ASSERT_TRUE(runAgainFromTheKeyboard(screen));
    EXPECT_EQ(screen->groupHeadings(), (QStringList{"Critical (3)", "Warning (1)"}));
    ASSERT_EQ(screen->findingTexts().size(), 4);
    EXPECT_TRUE(screen->findingTexts()[0].startsWith(kTrialBalanceTitle + QStringLiteral(" | ")));
    EXPECT_TRUE(screen->findingTexts()[0].contains(QStringLiteral(" is 50.00.")));
    EXPECT_TRUE(screen->findingTexts()[1].startsWith(kLedgerTitle + QStringLiteral(" | The stored balance is 500.00, but ")));
    EXPECT_TRUE(screen->findingTexts()[1].contains(QStringLiteral(" gives 450.00.")));
    EXPECT_TRUE(screen->findingTexts()[2].startsWith(
        QStringLiteral("Posted voucher \"PAY-0001\" has no record of its posting in the audit trail | The books hold this voucher as posted")));
    EXPECT_TRUE(screen->findingTexts()[3].startsWith(QStringLiteral("Voucher number \"PAY-0001\" is used 2 times for payment |")));
    ASSERT_EQ(screen->fixButtons().size(), 1);
    EXPECT_TRUE(screen->fixButtons().front()->isEnabled());
    EXPECT_TRUE(screen->fixButtons().front()->toolTip().isEmpty());
    // The unrecorded copy's link, then the clash's two.
    ASSERT_EQ(screen->voucherButtons().size(), 3);
    EXPECT_EQ(screen->voucherButtons().front()->text(), QStringLiteral("Open PAY-0001 of 2025-03-03"));
    window_.shoot(QStringLiteral("data_integrity_audit_shell_findings_en"));

    // The first voucher of the clash opens in its detail view, and Escape closes it.
    ASSERT_TRUE(window_.tabTo(screen->voucherButtons()[1]));
    // Each link names its voucher as the user knows it, which tells the two PAY-0001 apart.
    EXPECT_EQ(screen->voucherButtons()[1]->text(), QStringLiteral("Open PAY-0001 of 2025-03-02"));
    EXPECT_EQ(screen->voucherButtons().back()->text(), QStringLiteral("Open PAY-0001 of 2025-03-03"));
    window_.press(Qt::Key_Space);
    QDialog* detail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (detail = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000));
    auto* view = detail->findChild<VoucherDetailView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->voucherId(), payment_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, 10000));
    window_.shoot(QStringLiteral("data_integrity_audit_shell_voucher_en"), detail);
    window_.press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    // The offscreen platform gives the window back its activation only when asked, as a window
    // manager would after a dialog closes.
    window_.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.window()));

    // Fix as the owner: the stored balance is put right, once, and the audit runs again by itself.
    QPushButton* fix = screen->fixButtons().front();
    ASSERT_TRUE(window_.tabTo(fix));
    window_.press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->groupHeadings() == QStringList{"Critical (1)", "Warning (1)"}; }, 10000));
    EXPECT_EQ(storedExpense(), BigInt(45000));
    EXPECT_EQ(fixRows(), 1);
    EXPECT_TRUE(screen->fixButtons().isEmpty());
    EXPECT_TRUE(screen->refreshButton()->hasFocus()) << "the keyboard stays on the screen when the pressed Fix goes";
    window_.shoot(QStringLiteral("data_integrity_audit_shell_fixed_en"));
}

// "Run audit again" answers every press from the keyboard, with the findings of a run shown: each
// press starts a run, seen by the stored balance another connection changed just before it, and
// leaves the focus on the button, from which Tab and Shift+Tab come back to it.
TEST_F(DataIntegrityAuditScreenTest, RunAuditAgainAnswersEveryEnter) {
    damageBehindTheProgram();
    DataIntegrityAuditScreen* screen = openTab();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->voucherButtons().size(), 3);
    QPushButton* again = screen->refreshButton();
    ASSERT_TRUE(window_.tabTo(again));
    struct Press {
        const char* what;
        Qt::Key key;
        bool leavesFirst;
    };
    int storedMajor = 500;
    for (const Press& press : {Press{"Enter", Qt::Key_Return, false}, Press{"a second Enter", Qt::Key_Return, true},
                               Press{"Space", Qt::Key_Space, true}}) {
        SCOPED_TRACE(press.what);
        storedMajor += 10;
        setStoredExpense(storedMajor * 100);
        if (press.leavesFirst) {
            window_.press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), screen->fixButtons().front()) << "Tab goes on to the findings below";
            window_.press(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_TRUE(again->hasFocus()) << "Shift+Tab comes back to the button";
        }
        window_.press(press.key);
        const QString shown = QStringLiteral("The stored balance is %1.00,").arg(storedMajor);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return screen->isLoaded() && screen->findingTexts().size() == 4 && screen->findingTexts()[1].contains(shown) &&
                   screen->fixButtons().front()->isVisible();
        }, 10000)) << "no run shows " << shown.toStdString();
        EXPECT_TRUE(again->hasFocus());
    }
    // Pressed in either language and theme, the button keeps the focus and its ring.
    const char* pictures[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        DataIntegrityAuditScreen* shown = open<DataIntegrityAuditScreen>(i % 2 == 1, i >= 2);
        for (int step = 0; step < 20 && !shown->refreshButton()->hasFocus(); ++step) QTest::keyClick(host_->windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(shown->refreshButton()->hasFocus()) << pictures[i];
        QTest::keyClick(host_->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isLoaded() && shown->fixButtons().front()->isVisible(); }, 10000)) << pictures[i];
        EXPECT_TRUE(shown->refreshButton()->hasFocus()) << pictures[i];
        // Saved without the walk: the ledger's own English name is quoted in the Arabic findings.
        if (const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR"); !dir.isEmpty()) {
            host_->grab().save(QDir(dir).filePath(QStringLiteral("data_integrity_audit_run_again_focused_%1.png").arg(pictures[i])));
        }
    }
}

TEST_F(DataIntegrityAuditScreenTest, AViewerSeesTheFixRefusedAndTheBooksStayAsTheyAre) {
    const std::int64_t viewer = addViewer();
    damageBehindTheProgram();
    session().signIn(viewer);
    DataIntegrityAuditScreen* screen = openTab();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->fixButtons().size(), 1);
    QPushButton* fix = screen->fixButtons().front();
    EXPECT_FALSE(fix->isEnabled());
    EXPECT_EQ(fix->toolTip(), "Only a manager or owner can apply fixes");
    // The disabled button takes neither the focus nor a key.
    EXPECT_FALSE(window_.tabTo(fix));
    QTest::keyClick(fix, Qt::Key_Space);
    QTest::mouseClick(fix, Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_EQ(storedExpense(), BigInt(50000));
    EXPECT_EQ(fixRows(), 0);
    EXPECT_EQ(screen->groupHeadings(), (QStringList{"Critical (3)", "Warning (1)"}));
}

TEST_F(DataIntegrityAuditScreenTest, AFixIsRefusedByTheGuardWhenTheOwnerLostTheRoleMeanwhile) {
    damageBehindTheProgram();
    DataIntegrityAuditScreen* screen = open<DataIntegrityAuditScreen>();
    ASSERT_EQ(screen->fixButtons().size(), 1);
    // The owner is made a viewer by another connection after the findings were shown.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db().filePath().toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, QStringLiteral("UPDATE operators SET role = 'viewer' WHERE id = %1").arg(owner_).toUtf8().constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(raw);
    QTest::keyClick(screen->fixButtons().front(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->fixButtons().front()->isEnabled(); }, 10000));
    EXPECT_EQ(storedExpense(), BigInt(50000));
    EXPECT_EQ(fixRows(), 0);
}

TEST_F(DataIntegrityAuditScreenTest, Screenshots) {
    DataIntegrityAuditScreen* clear = open<DataIntegrityAuditScreen>(true, false);
    EXPECT_TRUE(clear->showsAllClear());
    shoot(QStringLiteral("data_integrity_audit_clear_ar_light"));
    damageBehindTheProgram();
    // The ledger's name is the user's, quoted inside the Arabic finding.
    ScreenWalker::rememberTypedText(QStringLiteral("Office expenses"));
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        DataIntegrityAuditScreen* screen = open<DataIntegrityAuditScreen>(arabic, i >= 2);
        ASSERT_EQ(screen->groupHeadings().size(), 2);
        if (arabic) {
            EXPECT_EQ(screen->groupHeadings(), (QStringList{QStringLiteral("حرج (3)"), QStringLiteral("تحذير (1)")}));
            for (const QString& text : screen->findingTexts()) EXPECT_FALSE(text.contains(QStringLiteral("balance"))) << text.toStdString();
            EXPECT_EQ(screen->fixButtons().front()->text(), QStringLiteral("إصلاح"));
            ASSERT_EQ(screen->voucherButtons().size(), 3);
            EXPECT_EQ(screen->voucherButtons()[1]->text(),
                      QStringLiteral(u"فتح المستند \u2066PAY-0001\u2069 بتاريخ \u20662025-03-02\u2069"));
        }
        shoot(QStringLiteral("data_integrity_audit_") + QString::fromLatin1(names[i]));
        // Running the audit again is a framed icon button as tall as the screen's other framed buttons, and square.
        QPushButton* again = screen->refreshButton();
        // Beside a framed button with a word, and without the focus, whose thicker border makes a button taller.
        QPushButton worded(screen->fixButtons().front()->text(), screen);
        worded.setProperty("variant", QStringLiteral("outlined"));
        worded.ensurePolished();
        EXPECT_TRUE(again->text().isEmpty()) << again->text().toStdString();
        EXPECT_FALSE(again->icon().isNull());
        EXPECT_EQ(again->property("variant").toString(), QStringLiteral("outlined"));
        EXPECT_EQ(again->height(), worded.sizeHint().height()) << names[i];
        EXPECT_EQ(again->width(), again->height()) << names[i];
    }
    // After the owner's fix the unrecorded copy and the clash of numbers are left, which no fix rewrites.
    DataIntegrityAuditScreen* screen = open<DataIntegrityAuditScreen>(true, true);
    screen->fixButtons().front()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->findingTexts().size() == 2; }, 10000));
    EXPECT_TRUE(screen->fixButtons().isEmpty());
    shoot(QStringLiteral("data_integrity_audit_fixed_ar_dark"));
}

}  // namespace
