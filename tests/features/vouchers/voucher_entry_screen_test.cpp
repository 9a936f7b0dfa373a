#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "data/db/app_database.h"
#include "data/hr/employee_repository.h"
#include "data/repositories/cost_centre_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/approval_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/party_details_input.h"
#include "data/repositories/voucher_repository.h"
#include "features/organization/presentation/approvals_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/vouchers/presentation/bill_wise_section.h"
#include "core/widgets/figure_text.h"
#include "features/vouchers/presentation/ledger_picker.h"
#include "features/vouchers/presentation/stock_rows_section.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/event_watch.h"
#include "support/field_marks.h"
#include "support/shows_whole.h"
#include "support/test_app_window.h"
#include "support/visual_order.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A new company with its owner signed in at the shell, and two ledgers to post between.
class VoucherEntryTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(QMap<QString, QString> stored) {
        run_ = std::make_unique<TestAppWindow>(std::move(stored));
        run_->show();
        QCoreApplication::processEvents();
        run_->openCompany(QStringLiteral("Acme Trading"));
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
        run_->context().operatorSession().signIn(owner_);
        const std::int64_t currency = db().currencies().selectOne()->id;
        const std::int64_t group = db().ledgerGroups().selectOne()->id;
        rent_ = scope().ledgers().createLedger(currency, group, QStringLiteral("Office Rent"));
        cash_ = scope().ledgers().createLedger(currency, group, QStringLiteral("Petty Cash"));
        shell_ = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }, 10000));
    }

    CompanyScope& scope() { return *run_->context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { run_->press(key, modifiers); }
    // The offscreen platform does not hand activation back to the window when a dialog closes.
    void backToWindow() {
        run_->window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&run_->window()));
    }

    // F5 opens a payment; waits until its number is proposed and the first ledger has the focus.
    VoucherEntryScreen* openPayment() {
        press(Qt::Key_F5);
        auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && !screen->numberField()->text().isEmpty(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 10000));
        return screen;
    }

    // Types a ledger query, highlights the first suggestion with Down and takes it with Enter.
    void chooseLedger(const QString& query) {
        run_->typeText(query);
        QTest::qWait(20);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    }

    // Types the two lines of a payment: rent on the debit side, cash on the credit side.
    void typeLines(VoucherEntryScreen* screen, const QString& debit, const QString& credit) {
        chooseLedger(QStringLiteral("rent"));
        ASSERT_EQ(screen->rowLedgerId(0), rent_);
        ASSERT_TRUE(screen->amountField(0)->hasFocus());
        run_->typeText(debit);
        press(Qt::Key_Return);
        ASSERT_TRUE(screen->ledgerField(1)->hasFocus());
        chooseLedger(QStringLiteral("CASH"));
        ASSERT_EQ(screen->rowLedgerId(1), cash_);
        run_->typeText(credit);
    }

    BigInt balance(std::int64_t ledger) {
        return db().ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {ledger}).currentBalanceMinor;
    }
    std::int64_t count(const QString& sql) { return db().customSelect(sql).front().at(0).integer(); }

    QDialog* waitForDialog(const char* name) {
        QDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->objectName() == QLatin1String(name) && dialog->isVisible();
        }, 10000));
        return dialog;
    }

    std::unique_ptr<TestAppWindow> run_;
    AppShell* shell_ = nullptr;
    std::int64_t owner_ = 0;
    std::int64_t rent_ = 0;
    std::int64_t cash_ = 0;
};

// The first column, in global coordinates, where `widget` draws glyph ink inside `area` (its own
// coordinates): a pixel far from the colour at the area's far end, where nothing is written.
std::optional<int> firstInkX(QWidget* widget, const QRect& area) {
    const QImage picture = widget->grab().toImage();
    const QColor ground = picture.pixelColor(area.right(), area.center().y());
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 240) {
                return widget->mapToGlobal(QPoint(x, 0)).x();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

TEST_F(VoucherEntryTest, APaymentTypedFromTheKeyboardPostsWithCtrlEnter) {
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->rowCount(), 2);
    EXPECT_TRUE(screen->rowIsDebit(0));
    EXPECT_FALSE(screen->rowIsDebit(1));
    EXPECT_FALSE(screen->postButton()->isEnabled());
    const QString firstNumber = screen->numberField()->text();
    run_->shoot(QStringLiteral("voucher-empty-en"));

    // 100.005 rounds half away from zero to 100.01: the lines differ by a halala.
    typeLines(screen, QStringLiteral("100"), QStringLiteral("100.005"));
    EXPECT_FALSE(screen->isBalanced());
    EXPECT_FALSE(screen->postButton()->isEnabled());
    EXPECT_EQ(screen->debitTotalText(), "SAR100.00");
    EXPECT_EQ(screen->creditTotalText(), "SAR100.01");
    // The totals are figures as the program draws them: the riyal sign before the amount, in the
    // danger colour while the voucher does not balance.
    const auto totalFigures = [&] {
        return std::vector<const FigureText*>{screen->totalsLine()->findChild<FigureText*>(QStringLiteral("debitTotal")),
                                              screen->totalsLine()->findChild<FigureText*>(QStringLiteral("creditTotal"))};
    };
    // The "Dr" and "Cr" labels keep their weight whether the voucher balances or not; only their
    // colour tells.
    const auto labelWeights = [&] {
        std::vector<int> weights;
        for (const QLabel* label : screen->totalsLine()->findChild<QWidget*>(QStringLiteral("creditTotal"))->parentWidget()->findChildren<QLabel*>()) {
            weights.push_back(label->font().weight());
        }
        return weights;
    };
    const std::vector<int> unbalancedWeights = labelWeights();
    ASSERT_EQ(unbalancedWeights.size(), 2u);
    for (const FigureText* total : totalFigures()) {
        ASSERT_NE(total, nullptr) << "a total is drawn as a figure";
        EXPECT_TRUE(total->drawsRiyalSign());
        EXPECT_EQ(total->chosenColor(), AppTheme::of(screen).semantic().danger);
    }
    run_->shoot(QStringLiteral("voucher-unbalanced-en"));
    // The first line's hint to create a ledger stands under the line: the ledger and the amount stay level.
    const QList<QLabel*> labels = screen->findChildren<QLabel*>();
    ASSERT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("Alt+C to create a new ledger");
    }));
    const auto middle = [](QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()).y(); };
    EXPECT_LE(qAbs(middle(screen->ledgerField(0)) - middle(screen->amountField(0))), 1);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM vouchers")), 0) << "an unbalanced voucher never goes to the gate";

    // 100.001 drops below the half: both sides read 100.00.
    press(Qt::Key_Backspace);
    run_->typeText(QStringLiteral("1"));
    EXPECT_TRUE(screen->isBalanced());
    EXPECT_EQ(screen->creditTotalText(), "SAR100.00");
    for (const FigureText* total : totalFigures()) EXPECT_NE(total->chosenColor(), AppTheme::of(screen).semantic().danger);
    EXPECT_EQ(labelWeights(), unbalancedWeights);
    run_->shoot(QStringLiteral("voucher-filled-en"));

    press(Qt::Key_Return, Qt::ControlModifier);
    press(Qt::Key_Return, Qt::ControlModifier);  // a second press while posting posts nothing more
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers")) == 1 && !screen->isPosting(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return AppMessenger::of(screen)->currentText() == "Voucher posted"; }, 10000));
    EXPECT_EQ(balance(rent_), BigInt(10000));
    EXPECT_EQ(balance(cash_), BigInt(-10000));
    EXPECT_EQ(screen->rowCount(), 2);
    EXPECT_TRUE(screen->ledgerField(0)->text().isEmpty());
    EXPECT_TRUE(screen->amountField(1)->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->numberField()->text().isEmpty(); }, 10000));
    EXPECT_NE(screen->numberField()->text(), firstNumber) << "the next number is proposed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 10000));
}

// A refusal shown before the language changes is written again in the new language, and back.
TEST_F(VoucherEntryTest, ARefusalFollowsAChangeOfLanguage) {
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    screen->amountField(0)->setFocus();
    run_->typeText(QStringLiteral("10"));
    screen->amountField(1)->setFocus();
    run_->typeText(QStringLiteral("10"));
    press(Qt::Key_Return, Qt::ControlModifier);
    const QString english = QStringLiteral("Every line needs a ledger selected — pick one, or press Alt+C to create it");
    const QString arabic = QStringLiteral("كل سطر يحتاج إلى اختيار حساب — اختر واحدًا أو اضغط Alt+C لإنشائه");
    ASSERT_EQ(screen->errorText(), english);
    run_->context().locale().toggle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->errorText() == arabic; }, 3000)) << screen->errorText().toStdString();
    run_->context().locale().toggle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->errorText() == english; }, 3000)) << screen->errorText().toStdString();
}

TEST_F(VoucherEntryTest, RowsGrowWithEnterAndTrailingBlankRowsGoWithEsc) {
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    press(Qt::Key_Return);  // Enter on a ledger field chooses nothing and moves to the amount
    EXPECT_FALSE(screen->rowLedgerId(0).has_value());
    ASSERT_TRUE(screen->amountField(0)->hasFocus());
    press(Qt::Key_Escape);
    EXPECT_EQ(screen->rowCount(), 2) << "two rows always stay";
    screen->amountField(1)->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(screen->rowCount(), 3);
    EXPECT_TRUE(screen->rowIsDebit(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(2)->hasFocus(); }));
    press(Qt::Key_Return);
    run_->typeText(QStringLiteral("5"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(screen->amountField(2)->text().isEmpty()) << "Esc first clears the amount";
    EXPECT_EQ(screen->rowCount(), 3);
    press(Qt::Key_Escape);
    EXPECT_EQ(screen->rowCount(), 2) << "then removes the blank last row";
    EXPECT_TRUE(screen->amountField(1)->hasFocus());
    EXPECT_EQ(run_->context().workspace().state().tabs.size(), 1u) << "Esc in the amount never reaches the shell";

    // A balanced voucher whose line lacks a ledger is refused by the screen before the gate.
    screen->amountField(0)->setFocus();
    run_->typeText(QStringLiteral("10"));
    screen->amountField(1)->setFocus();
    run_->typeText(QStringLiteral("10"));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(screen->errorText(), "Every line needs a ledger selected — pick one, or press Alt+C to create it");

    // Alt+C on a ledger field creates the ledger under the typed name and links the row.
    screen->ledgerField(0)->setFocus();
    run_->typeText(QStringLiteral("Courier"));
    press(Qt::Key_C, Qt::AltModifier);
    QWidget* creator = screen->ledgerCreator(0);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->findChild<QLineEdit*>("creatorName")->text(), "Courier");
    run_->shoot(QStringLiteral("voucher-creator-en"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return creator->findChild<QComboBox*>("creatorGroup")->count() > 0; }, 10000));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowLedgerId(0).has_value(); }, 10000));
    EXPECT_EQ(screen->ledgerCreator(0), nullptr);
    EXPECT_EQ(db().ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {*screen->rowLedgerId(0)}).name, "Courier");
    EXPECT_TRUE(screen->amountField(0)->hasFocus());
}

// The inline creator's "Create (Enter)" takes Enter once Tab has brought the focus to it, as its
// name field does.
TEST_F(VoucherEntryTest, EnterOnTheFocusedCreateOfTheLedgerCreatorCreates) {
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    run_->typeText(QStringLiteral("Courier"));
    press(Qt::Key_C, Qt::AltModifier);
    QWidget* creator = screen->ledgerCreator(0);
    ASSERT_NE(creator, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return creator->findChild<QComboBox*>("creatorGroup")->count() > 0; }, 10000));
    ASSERT_TRUE(run_->tabTo(creator->findChild<QPushButton*>("creatorCreate")));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowLedgerId(0).has_value(); }, 10000));
    EXPECT_EQ(db().ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {*screen->rowLedgerId(0)}).name, "Courier");
    EXPECT_TRUE(screen->amountField(0)->hasFocus());
}

TEST_F(VoucherEntryTest, RefusalsWarningsAndApprovalHoldsReachTheForm) {
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    typeLines(screen, QStringLiteral("250"), QStringLiteral("250"));

    const QString reserved = QStringLiteral("Voucher numbers starting with REV- are kept for reversals. Choose another number.");
    for (const QString& number : {QStringLiteral("  rev-7"), QStringLiteral("REV-1 ")}) {
        screen->numberField()->setText(number);
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(screen->errorText(), reserved) << number.toStdString();
    }
    screen->numberField()->setText(QStringLiteral("   "));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(screen->errorText(), "Enter a voucher number.");

    // A number already used is the gate's refusal, told as a sentence; the form keeps the lines.
    VoucherRepository& vouchers = scope().vouchers();
    const std::int64_t base = db().currencies().selectOne()->id;
    vouchers.postVoucher(NewVoucher{.voucherType = VoucherType::payment,
                                    .voucherNumber = QStringLiteral("P-9"),
                                    .voucherDate = QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                                    .lines = {VoucherLineInput{.ledgerId = cash_, .amountMinor = 700, .currencyId = base},
                                              VoucherLineInput{.ledgerId = rent_, .amountMinor = -700, .currencyId = base}},
                                    .operatorId = owner_});
    screen->numberField()->setText(QStringLiteral("p-9"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isPosting() && !screen->errorText().isEmpty(); }, 10000));
    EXPECT_TRUE(screen->errorText().startsWith("This voucher could not be posted — ")) << screen->errorText().toStdString();
    EXPECT_EQ(screen->amountField(0)->text(), "250");

    // The same lines as yesterday's voucher: asked first; Esc is a no and keeps everything.
    vouchers.postVoucher(NewVoucher{.voucherType = VoucherType::payment,
                                    .voucherNumber = QStringLiteral("P-10"),
                                    .voucherDate = QDateTime(QDate(2025, 6, 14), QTime(0, 0)),
                                    .lines = {VoucherLineInput{.ledgerId = rent_, .amountMinor = 25000, .currencyId = base},
                                              VoucherLineInput{.ledgerId = cash_, .amountMinor = -25000, .currencyId = base}},
                                    .operatorId = owner_});
    screen->numberField()->setText(QStringLiteral("P-11"));
    press(Qt::Key_Return, Qt::ControlModifier);
    QDialog* dialog = waitForDialog("postingWarningDialog");
    ASSERT_NE(dialog, nullptr) << screen->errorText().toStdString();
    EXPECT_EQ(dialog->findChild<QLabel*>("title")->text(), "Possible duplicate");
    run_->shoot(QStringLiteral("voucher-warning-en"), dialog);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    backToWindow();
    EXPECT_TRUE(screen->amountField(1)->hasFocus()) << "the focus returns to where it was";
    EXPECT_TRUE(screen->errorText().isEmpty());
    EXPECT_EQ(screen->numberField()->text(), "P-11");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'P-11'")), 0);

    // Asked again; "Post anyway" posts it and the override is in the audit trail.
    press(Qt::Key_Return, Qt::ControlModifier);
    dialog = waitForDialog("postingWarningDialog");
    ASSERT_NE(dialog, nullptr);
    // The question starts on its safe answer, Cancel; Tab reaches "Post anyway" and Enter presses it.
    EXPECT_TRUE(static_cast<ConfirmDialog*>(dialog)->cancelButton()->hasFocus());
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'P-11'")) == 1; }, 10000));
    backToWindow();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = 'duplicate_warning_overridden'")), 1);

    // At the type's threshold the voucher is held: announced, the form reset, nothing posted.
    ApprovalRepository(db(), vouchers).setThreshold(1, BigInt(5000), VoucherType::payment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 10000));
    typeLines(screen, QStringLiteral("50"), QStringLiteral("50"));
    screen->numberField()->setText(QStringLiteral("P-12"));
    press(Qt::Key_Return, Qt::ControlModifier);
    dialog = waitForDialog("submittedForApprovalDialog");
    ASSERT_NE(dialog, nullptr);
    const QString message = dialog->findChild<QLabel*>("message")->text();
    EXPECT_TRUE(message.startsWith("This voucher exceeds the configured approval threshold. It has not been posted — 1 approval(s)"))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("(request #%1).").arg(count(QStringLiteral("SELECT MAX(id) FROM approval_requests")))));
    EXPECT_EQ(screen->rowCount(), 2);
    EXPECT_TRUE(screen->amountField(0)->text().isEmpty());
    run_->shoot(QStringLiteral("voucher-approval-en"), dialog);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    backToWindow();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'P-12'")), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->numberField()->text().isEmpty(); }, 10000));
}

// The picker's own panel, from the keyboard alone: every ledger for an empty field, the matches of
// a query in the list's order, the no-match line that is never chosen, Enter with nothing
// highlighted, and Alt+C with the typed name.
TEST_F(VoucherEntryTest, ThePickerListsEveryMatchOrTheWayToCreateOne) {
    // More ledgers than the panel's height shows at once.
    const std::int64_t currency = db().currencies().selectOne()->id;
    const std::int64_t group = db().ledgerGroups().selectOne()->id;
    for (int i = 1; i <= 12; ++i) {
        scope().ledgers().createLedger(currency, group, QStringLiteral("Branch %1 cash").arg(i, 2, 10, QLatin1Char('0')));
    }
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    LedgerPicker* picker = screen->ledgerPicker(0);
    QStringList every;
    for (const Ledger& ledger : scope().ledgers().ledgers()) every << ledger.name;
    ASSERT_GT(every.size(), 8) << "more than 180 pixels of entries";
    // A short panel ends where a line below it ends, or between lines: never part-way through one,
    // with the lower half of its field showing under the panel.
    const auto expectNoLineCut = [](const VoucherEntryScreen* on, int pickerRow, const char* look) {
        ASSERT_GE(on->rowCount(), 2) << look << ": a line under the picker's";
        const QListWidget* shown = on->ledgerPicker(pickerRow)->panel();
        ASSERT_TRUE(shown->isVisible()) << look;
        const int panelBottom = shown->mapToGlobal(QPoint(0, shown->height() - 1)).y();
        for (int r = 0; r < on->rowCount(); ++r) {
            if (r == pickerRow) continue;
            const QLineEdit* other = on->ledgerField(r);
            const int top = other->mapToGlobal(QPoint(0, 0)).y();
            const int bottom = other->mapToGlobal(QPoint(0, other->height() - 1)).y();
            EXPECT_FALSE(panelBottom >= top && panelBottom < bottom)
                << look << ": the panel ends at " << panelBottom << ", inside line " << r + 1 << " (" << top << " to " << bottom << ")";
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->shownTexts() == every; }, 10000)) << picker->shownTexts().join(" | ").toStdString();
    EXPECT_FALSE(picker->highlightedRow().has_value());
    QListWidget* panel = picker->panel();
    QLineEdit* field = screen->ledgerField(0);
    EXPECT_EQ(panel->height(), 180) << "at most 180 pixels, and scrolling beyond";
    EXPECT_GT(panel->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, 0)).x(), field->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_GT(panel->mapToGlobal(QPoint(0, 0)).y(), field->mapToGlobal(QPoint(0, field->height() - 1)).y()) << "under the field";
    EXPECT_TRUE(field->hasFocus()) << "the field keeps the keyboard";
    run_->shoot(QStringLiteral("voucher-picker-every-ledger-en"));

    // The arrows walk every entry to the last, which scrolls into view, and back up.
    for (int i = 0; i < every.size(); ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(picker->highlightedRow(), i);
    }
    press(Qt::Key_Down);
    EXPECT_EQ(picker->highlightedRow(), every.size() - 1) << "the last stays highlighted";
    EXPECT_TRUE(panel->viewport()->rect().contains(panel->visualItemRect(panel->item(every.size() - 1))));
    press(Qt::Key_Up);
    EXPECT_EQ(picker->highlightedRow(), every.size() - 2);
    EXPECT_FALSE(screen->rowLedgerId(0).has_value()) << "walking chooses nothing";

    // Typing narrows to the names that hold the query anywhere, whatever its case and spaces.
    run_->typeText(QStringLiteral("  CASH "));
    QStringList cash;
    for (const QString& name : every) {
        if (name.contains(QStringLiteral("cash"), Qt::CaseInsensitive)) cash << name;
    }
    EXPECT_EQ(picker->shownTexts(), cash);
    EXPECT_TRUE(cash.contains(QStringLiteral("Petty Cash")));
    EXPECT_FALSE(picker->highlightedRow().has_value()) << "a new query starts with nothing highlighted";

    // No match: the line alone, which Down cannot reach and Enter never chooses.
    press(Qt::Key_A, Qt::ControlModifier);
    run_->typeText(QStringLiteral("Courier"));
    EXPECT_TRUE(picker->showsNoMatch());
    EXPECT_EQ(picker->shownTexts(), QStringList({"No matches — Alt+C to create"}));
    expectNoLineCut(screen, 0, "en");
    run_->shoot(QStringLiteral("voucher-picker-no-match-en"));
    press(Qt::Key_Down);
    EXPECT_FALSE(picker->highlightedRow().has_value());
    press(Qt::Key_Return);
    EXPECT_TRUE(screen->amountField(0)->hasFocus());
    EXPECT_FALSE(screen->rowLedgerId(0).has_value());
    EXPECT_FALSE(picker->isShown()) << "the panel goes with the focus";

    // Back on the field the line shows again, and Alt+C opens the creator with the typed name.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(picker->showsNoMatch());
    press(Qt::Key_C, Qt::AltModifier);
    QWidget* creator = screen->ledgerCreator(0);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->findChild<QLineEdit*>("creatorName")->text(), "Courier");
    EXPECT_FALSE(picker->isShown());
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerCreator(0) == nullptr && field->hasFocus(); }, 5000));

    // An empty field lists every ledger again; Enter with nothing highlighted only moves on.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    EXPECT_EQ(picker->shownTexts(), every);
    press(Qt::Key_Return);
    EXPECT_TRUE(screen->amountField(0)->hasFocus());
    EXPECT_FALSE(screen->rowLedgerId(0).has_value());

    // A highlighted entry is taken by Enter, which then moves to the amount.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(field->hasFocus());
    run_->typeText(QStringLiteral("petty"));
    // The entries read in the field's own size and start where its text starts.
    ASSERT_EQ(picker->shownTexts(), QStringList({"Petty Cash"}));
    EXPECT_EQ(QFontInfo(panel->font()).pixelSize(), QFontInfo(field->font()).pixelSize());
    const QRect entry = panel->visualItemRect(panel->item(0));
    const std::optional<int> entryStart = firstInkX(panel->viewport(), entry.adjusted(0, 2, 0, -2));
    const std::optional<int> typedStart = firstInkX(field, field->rect().adjusted(4, 8, -4, -8));
    ASSERT_TRUE(entryStart && typedStart);
    EXPECT_LE(std::abs(*entryStart - *typedStart), 1) << "the entry starts at " << *entryStart << ", the typed text at " << *typedStart;
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(screen->rowLedgerId(0), cash_);
    EXPECT_EQ(field->text(), "Petty Cash");
    EXPECT_TRUE(screen->amountField(0)->hasFocus());

    // In Arabic the no-match line reads in Arabic.
    start({{LocaleController::kStoreKey, QStringLiteral("ar")}});
    screen = openPayment();
    ASSERT_NE(screen, nullptr);
    run_->typeText(QStringLiteral("zzz"));
    EXPECT_EQ(screen->ledgerPicker(0)->shownTexts(), QStringList({"لا توجد نتائج — Alt+C للإنشاء"}));
    expectNoLineCut(screen, 0, "ar");
}

// A row holding Arabic stands taller than a Latin one: the picker's panel is as tall as the rows it
// lists, each whole in it, with no scroll bar while they fit, in both languages and both themes.
TEST_F(VoucherEntryTest, ThePickersRowsStandWholeWhateverTheirScript) {
    for (const auto& [arabic, dark] : {std::pair{false, true}, std::pair{false, false}, std::pair{true, true}, std::pair{true, false}}) {
        const QString look = QStringLiteral("%1-%2").arg(arabic ? "ar" : "en", dark ? "dark" : "light");
        start({{LocaleController::kStoreKey, arabic ? QStringLiteral("ar") : QStringLiteral("en")},
               {ThemeModeController::kStoreKey, dark ? QStringLiteral("dark") : QStringLiteral("light")}});
        const std::int64_t currency = db().currencies().selectOne()->id;
        const std::int64_t group = db().ledgerGroups().selectOne()->id;
        for (const QString& name : {QStringLiteral("Office Rent إيجار"), QStringLiteral("Bank Alpha"), QStringLiteral("Bank الأهلي")}) {
            scope().ledgers().createLedger(currency, group, name);
        }
        VoucherEntryScreen* screen = openPayment();
        ASSERT_NE(screen, nullptr);
        LedgerPicker* picker = screen->ledgerPicker(0);
        for (const QString& query : {QStringLiteral("Office"), QStringLiteral("Bank")}) {
            const std::string where = (look + u' ' + query).toStdString();
            QStringList matching;
            for (const Ledger& ledger : scope().ledgers().ledgers()) {
                if (LedgerPicker::matches(ledger.name, query)) matching << ledger.name;
            }
            ASSERT_EQ(matching.size(), 2) << where;
            press(Qt::Key_A, Qt::ControlModifier);
            run_->typeText(query);
            ASSERT_TRUE(QTest::qWaitFor([&] { return picker->shownTexts() == matching; }, 5000)) << where;
            const QListWidget* panel = picker->panel();
            EXPECT_EQ(panel->verticalScrollBar()->maximum(), 0) << where << ": no scroll bar for two rows";
            for (int row = 0; row < panel->count(); ++row) {
                const QRect shown = panel->visualItemRect(panel->item(row));
                EXPECT_GE(shown.height(), panel->sizeHintForRow(row)) << where << ": " << matching[row].toStdString() << " as tall as its text";
                EXPECT_TRUE(panel->viewport()->rect().contains(shown))
                    << where << ": " << matching[row].toStdString() << " at " << shown.top() << " to " << shown.bottom() << " in "
                    << panel->viewport()->height() << " px";
            }
            run_->shoot(QStringLiteral("voucher-picker-%1-rows-whole-%2").arg(query.toLower(), look));
        }
    }
}

// The Dr/Cr switch of a line stands as tall as the ledger and amount fields beside it, its top on
// theirs, on its chosen side and its other one, in both languages.
TEST_F(VoucherEntryTest, TheSideSwitchIsAsTallAsTheFieldsBesideIt) {
    for (const QString language : {"en", "ar"}) {
        if (language == "ar") start({{LocaleController::kStoreKey, language}});
        VoucherEntryScreen* screen = openPayment();
        ASSERT_NE(screen, nullptr);
        QCoreApplication::processEvents();
        for (const char* side : {"debit", "credit"}) {
            std::vector<QPushButton*> segments;
            for (QPushButton* segment : screen->findChildren<QPushButton*>(QString::fromLatin1(side))) {
                if (segment->isVisible()) segments.push_back(segment);
            }
            std::sort(segments.begin(), segments.end(),
                      [](const QWidget* a, const QWidget* b) { return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y(); });
            ASSERT_EQ(static_cast<int>(segments.size()), screen->rowCount()) << side;
            for (int row = 0; row < screen->rowCount(); ++row) {
                for (const QLineEdit* field : {screen->ledgerField(row), screen->amountField(row)}) {
                    EXPECT_EQ(segments[row]->height(), field->height())
                        << language.toStdString() << ", line " << row + 1 << ": " << side << " beside " << field->objectName().toStdString();
                    EXPECT_EQ(segments[row]->mapToGlobal(QPoint(0, 0)).y(), field->mapToGlobal(QPoint(0, 0)).y())
                        << language.toStdString() << ", line " << row + 1 << ": " << side << " beside " << field->objectName().toStdString();
                }
            }
        }
    }
}

// The entry screen in Arabic and in the dark theme, for a person to look at.
TEST_F(VoucherEntryTest, ScreenshotsInBothLanguagesAndThemes) {
    for (const QString language : {"en", "ar"}) {
        for (const QString& mode : picturedThemes()) {
            start({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
            VoucherEntryScreen* screen = openPayment();
            ASSERT_NE(screen, nullptr);
            const QString suffix = language + "-" + mode;
            run_->shoot("voucher-empty-" + suffix);
            typeLines(screen, QStringLiteral("120"), QStringLiteral("100"));
            run_->shoot("voucher-unbalanced-" + suffix);
            // A third line: its picker lists every ledger, then says how to create one.
            press(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && screen->ledgerField(2)->hasFocus(); }, 5000));
            ASSERT_TRUE(screen->ledgerPicker(2)->isShown());
            // The last line's panel is as tall as its entries: as much room below them as above.
            const auto expectEvenRoom = [&](const char* look) {
                const QListWidget* panel = screen->ledgerPicker(2)->panel();
                const QPoint origin = panel->viewport()->mapTo(panel, QPoint(0, 0));
                const int above = panel->visualItemRect(panel->item(0)).top() + origin.y();
                const int below = panel->height() - (panel->visualItemRect(panel->item(panel->count() - 1)).bottom() + origin.y() + 1);
                EXPECT_LE(std::abs(above - below), 1) << look << " " << suffix.toStdString() << ": " << above << " px above the entries, " << below << " below";
            };
            expectEvenRoom("every ledger");
            run_->shoot("voucher-picker-every-ledger-" + suffix);
            run_->typeText(QStringLiteral("zzz"));
            ASSERT_TRUE(screen->ledgerPicker(2)->showsNoMatch());
            expectEvenRoom("no match");
            run_->shoot("voucher-picker-no-match-" + suffix);
            press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                auto* approvals = qobject_cast<ApprovalsScreen*>(shell_->activeScreen());
                return approvals && approvals->isLoaded();
            }, 10000));
            run_->shoot("approvals-" + suffix);
        }
    }
}

namespace {

// Where `widget` stands in its window.
QRect inWindow(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// Each header stands over its column and the totals end where the amounts end, on every line;
// amounts stand at the right of their fields and ledger names at the start of theirs.
void expectColumnsLineUp(VoucherEntryScreen* screen, const QString& look) {
    const QList<QLabel*> headers = screen->columnHeaders()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(headers.size(), 3) << look.toStdString();
    const QRect ledgerHeader = inWindow(headers[0]), sideHeader = inWindow(headers[1]), amountHeader = inWindow(headers[2]);
    const bool isRightToLeft = screen->layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < screen->rowCount(); ++i) {
        const std::string where = look.toStdString() + ", line " + std::to_string(i);
        const QRect ledger = inWindow(screen->ledgerField(i));
        const QRect amount = inWindow(screen->amountField(i));
        EXPECT_NEAR(ledger.left(), ledgerHeader.left(), 1) << where;
        EXPECT_NEAR(ledger.right(), ledgerHeader.right(), 1) << where;
        EXPECT_NEAR(amount.left(), amountHeader.left(), 1) << where;
        EXPECT_NEAR(amount.right(), amountHeader.right(), 1) << where;
        // The side switch stands between them, under its header.
        EXPECT_TRUE(isRightToLeft ? sideHeader.left() > amount.right() && sideHeader.right() < ledger.left()
                                  : sideHeader.left() > ledger.right() && sideHeader.right() < amount.left())
            << where;
        EXPECT_EQ(screen->amountField(i)->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), Qt::AlignRight | Qt::AlignAbsolute)
            << where;
        EXPECT_EQ(screen->ledgerField(i)->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                  (isRightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute)
            << where;
    }
    // The credit total ends by its last digit where the amounts above it end, at the right of the
    // amount column in both languages, as the amounts stand at the right of their fields; the
    // totals reach back over the empty side column, never out into the remove buttons' column.
    const QWidget* debitTotal = screen->totalsLine()->findChild<QWidget*>(QStringLiteral("debitTotal"));
    const QWidget* creditTotal = screen->totalsLine()->findChild<QWidget*>(QStringLiteral("creditTotal"));
    const QWidget* totals = creditTotal->parentWidget();
    const QRect amount = inWindow(screen->amountField(0));
    const QRect group = inWindow(totals);
    EXPECT_NEAR(inWindow(creditTotal).right(), amount.right(), 1) << look.toStdString() << ": the credit total ends where the amounts end";
    if (isRightToLeft) EXPECT_GE(group.left(), amount.left() - 1) << look.toStdString();
    else EXPECT_LE(group.right(), amount.right() + 1) << look.toStdString();
    EXPECT_TRUE(screen->totalsLine()->rect().contains(totals->geometry())) << look.toStdString() << ": the totals are whole";
    // A line with room for both totals side by side holds them on one line, in either direction.
    int rowWidth = 0;
    for (const QWidget* cell : totals->findChildren<QWidget*>()) rowWidth += cell->sizeHint().width();
    if (rowWidth + 100 < screen->totalsLine()->width()) {
        EXPECT_EQ(inWindow(debitTotal).top(), inWindow(creditTotal).top()) << look.toStdString() << ": the totals stack though there is room";
    }
}

// The scrolling area nearest around `widget`, else none.
const QAbstractScrollArea* scrollerAround(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(at)) return area;
    }
    return nullptr;
}

// How far below `field` the next thing a person sees on `screen` starts: a label with words, a
// field, a button or a rule, counting only the part its scroller leaves in sight.
int gapUnder(const QWidget* screen, const QWidget* field) {
    const int under = inWindow(field).bottom() + 1;
    int next = screen->window()->height();
    for (const QWidget* shown : screen->findChildren<QWidget*>()) {
        if (!shown->isVisible() || shown->isAncestorOf(field) || shown == field) continue;
        const auto* label = qobject_cast<const QLabel*>(shown);
        const bool content = (label && !label->text().isEmpty()) || qobject_cast<const QLineEdit*>(shown) ||
                             qobject_cast<const QComboBox*>(shown) || qobject_cast<const QAbstractButton*>(shown) ||
                             shown->property("divider").toBool();
        if (!content) continue;
        const QRect seen = shown->visibleRegion().boundingRect();
        if (seen.isEmpty()) continue;
        const int top = shown->mapTo(shown->window(), seen.topLeft()).y();
        if (top >= under) next = std::min(next, top);
    }
    return next - under;
}

}  // namespace

// The grid's headers stand over their columns and its totals under the amounts, in both languages
// and themes, with two lines (no remove buttons) and with enough lines for the list to scroll; the
// header row stays put while the lines scroll under it, and a refusal ends the totals line.
TEST_F(VoucherEntryTest, HeadersAndTotalsStandOverAndUnderTheirColumns) {
    for (const QString language : {"en", "ar"}) {
        for (const QString mode : {"light", "dark"}) {
            start({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
            VoucherEntryScreen* screen = openPayment();
            ASSERT_NE(screen, nullptr);
            const QString look = language + "-" + mode;
            typeLines(screen, QStringLiteral("2400"), QStringLiteral("1200"));
            QCoreApplication::processEvents();
            expectColumnsLineUp(screen, look + ", two lines");
            const QRect headersAt = inWindow(screen->columnHeaders());
            const QRect numberAt = inWindow(screen->numberField());
            run_->shoot("voucher-columns-" + look);
            // Enough lines that the list scrolls: its scroll bar takes room from the lines, and the
            // header row and the totals line leave the same.
            while (screen->rowCount() < 14) {
                press(Qt::Key_Return);
                ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(screen->rowCount() - 1)->hasFocus(); }, 5000));
                press(Qt::Key_Return);
                run_->typeText(QStringLiteral("5"));
            }
            QScrollBar* bar = screen->lines()->verticalScrollBar();
            ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->value() > 0; }, 5000));
            QTest::qWait(20);
            expectColumnsLineUp(screen, look + ", scrolling");
            // Only the lines scrolled: the first went up out of sight under the header row, which
            // stayed where it stood with the voucher's own fields above it.
            EXPECT_EQ(inWindow(screen->columnHeaders()), headersAt) << look.toStdString();
            EXPECT_EQ(inWindow(screen->numberField()), numberAt) << look.toStdString();
            EXPECT_LT(inWindow(screen->ledgerField(0)).bottom(), headersAt.bottom()) << look.toStdString();
            EXPECT_FALSE(screen->lines()->isAncestorOf(screen->columnHeaders())) << look.toStdString();
            bar->setValue(0);
            QCoreApplication::processEvents();
            EXPECT_EQ(inWindow(screen->columnHeaders()), headersAt) << look.toStdString();
            // The list ends above the totals: none of it stands under them.
            const QRect totalsLine = inWindow(screen->totalsLine());
            EXPECT_LE(inWindow(screen->lines()).bottom(), totalsLine.top()) << look.toStdString();
            run_->shoot("voucher-columns-scrolling-" + look);

            // Balanced, the voucher is refused for its lines without a ledger: the refusal ends the
            // totals line, in the totals' band, beside them and not over them; the columns keep
            // their places.
            screen->amountField(0)->setFocus();
            press(Qt::Key_A, Qt::ControlModifier);
            run_->typeText(QStringLiteral("1200"));
            // Four-digit totals on both sides: in Arabic they reach past the amount column toward
            // the line's far edge, where little room is left.
            ASSERT_TRUE(screen->isBalanced()) << look.toStdString();
            EXPECT_EQ(screen->debitTotalText(), "SAR1,230.00") << look.toStdString();
            press(Qt::Key_Return, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isPosting() && !screen->errorText().isEmpty(); }, 10000));
            QCoreApplication::processEvents();
            const auto* error = screen->findChild<QLabel*>(QStringLiteral("error"));
            ASSERT_NE(error, nullptr);
            ASSERT_TRUE(error->isVisible()) << look.toStdString();
            EXPECT_EQ(error->text(), screen->errorText());
            EXPECT_EQ(error->toolTip(), screen->errorText());
            EXPECT_TRUE(screen->totalsLine()->isAncestorOf(error)) << look.toStdString();
            const QRect shownError = inWindow(error);
            const QRect totals = inWindow(screen->totalsLine()->findChild<QWidget*>(QStringLiteral("creditTotal"))->parentWidget());
            // The error stands beside the totals, wrapping there where it needs more room, never on
            // a line of its own under them; the lines above keep clear of it.
            const QRect grownLine = inWindow(screen->totalsLine());
            EXPECT_EQ(grownLine.bottom(), totalsLine.bottom()) << look.toStdString();
            EXPECT_TRUE(grownLine.contains(shownError)) << look.toStdString();
            EXPECT_LE(inWindow(screen->lines()).bottom(), grownLine.top()) << look.toStdString();
            EXPECT_NEAR(shownError.center().y(), totals.center().y(), 1) << look.toStdString();
            EXPECT_FALSE(shownError.intersects(totals)) << look.toStdString();
            EXPECT_GT(shownError.width(), totalsLine.width() / 3) << look.toStdString() << ": the error has room to be read";
            expectColumnsLineUp(screen, look + ", with an error");
            run_->shoot("voucher-error-" + look);
        }
    }
}

// Totals of seven digits on both sides still end where the amounts end, whole and apart from
// each other and from the refusal beside them, in both languages; the refusal gives way to them
// by wrapping in the room they leave, and is read whole, never cut short.
TEST_F(VoucherEntryTest, LargeTotalsEndUnderTheAmountsBesideTheRefusal) {
    for (const QString language : {"en", "ar"}) {
        const std::string look = language.toStdString();
        start({{LocaleController::kStoreKey, language}});
        VoucherEntryScreen* screen = openPayment();
        ASSERT_NE(screen, nullptr);
        typeLines(screen, QStringLiteral("1234567.89"), QStringLiteral("1234567.89"));
        // Two lines without a ledger keep the voucher balanced and have it refused.
        for (int i = 0; i < 2; ++i) {
            press(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(screen->rowCount() - 1)->hasFocus(); }, 5000)) << look;
            press(Qt::Key_Return);
            run_->typeText(QStringLiteral("5"));
        }
        ASSERT_TRUE(screen->isBalanced()) << look;
        EXPECT_EQ(screen->debitTotalText(), "SAR1,234,572.89") << look;
        EXPECT_EQ(screen->creditTotalText(), "SAR1,234,572.89") << look;
        QCoreApplication::processEvents();
        expectColumnsLineUp(screen, language + ", large totals");
        press(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isPosting() && !screen->errorText().isEmpty(); }, 10000)) << look;
        QCoreApplication::processEvents();
        expectColumnsLineUp(screen, language + ", large totals with an error");

        const QRect line = inWindow(screen->totalsLine());
        std::vector<QRect> cells;
        for (const QWidget* cell : screen->totalsLine()->findChild<QWidget*>(QStringLiteral("creditTotal"))->parentWidget()->findChildren<QWidget*>()) {
            ASSERT_TRUE(cell->isVisible()) << look;
            const std::string name = cell->objectName().isEmpty() ? cell->property("text").toString().toStdString() : cell->objectName().toStdString();
            EXPECT_GE(cell->width(), cell->sizeHint().width()) << look << ": " << name << " is whole";
            EXPECT_TRUE(line.contains(inWindow(cell))) << look << ": " << name;
            cells.push_back(inWindow(cell));
        }
        ASSERT_EQ(cells.size(), 4u) << look;
        for (std::size_t i = 0; i < cells.size(); ++i)
            for (std::size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j])) << look << ": cells " << i << ", " << j;

        const auto* error = screen->findChild<QLabel*>(QStringLiteral("error"));
        ASSERT_NE(error, nullptr);
        ASSERT_TRUE(error->isVisible()) << look;
        EXPECT_EQ(error->toolTip(), screen->errorText()) << look;
        const QRect shownError = inWindow(error);
        EXPECT_TRUE(line.contains(shownError)) << look;
        for (const QRect& cell : cells) EXPECT_FALSE(shownError.intersects(cell)) << look;
        EXPECT_GT(shownError.width(), 0) << look;
        (void)QTest::qWaitFor([&] { return bool(drawsWholeText(error)); }, 2000);
        EXPECT_TRUE(drawsWholeText(error)) << look;
        run_->shoot("voucher-large-totals-" + language);
    }
}

// The threshold form reads a threshold and tier count typed in Arabic-Indic or Extended
// Arabic-Indic digits as the same numbers; a fraction is still refused.
TEST_F(VoucherEntryTest, TheApprovalThresholdFormReadsArabicIndicDigits) {
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    ApprovalsScreen* approvals = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        approvals = qobject_cast<ApprovalsScreen*>(shell_->activeScreen());
        return approvals && approvals->isLoaded() && approvals->thresholdForm();
    }, 10000));
    QWidget* form = approvals->thresholdForm();
    auto* amount = form->findChild<QLineEdit*>("thresholdAmount");
    auto* tiers = form->findChild<QLineEdit*>("tiers");
    auto* error = form->findChild<QLabel*>("error");
    struct Case {
        QString amount, tiers;
        std::optional<std::int64_t> saved;  // none: refused with the form's sentence
    };
    const std::vector<Case> cases = {
        {QStringLiteral("٥٠٠٠"), QStringLiteral("١"), 5000},
        {QStringLiteral("۷۵۰۰"), QStringLiteral("۱"), 7500},
        {QStringLiteral("٢٫٥"), QStringLiteral("١"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        for (QLineEdit* field : {amount, tiers}) field->clear();
        typeInto(amount, c.amount);
        typeInto(tiers, c.tiers);
        QTest::keyClick(tiers, Qt::Key_Return);
        if (!c.saved) {
            EXPECT_TRUE(error->isVisibleTo(form));
            EXPECT_EQ(error->text(), "Enter a positive threshold amount and at least 1 tier");
            continue;
        }
        const QString text = QStringLiteral("Payment / Threshold: %1 minor units — 1 tier(s)").arg(*c.saved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return approvals->thresholdTexts() == QStringList{text}; }, 10000))
            << (error->isVisibleTo(form) ? error->text() : approvals->thresholdTexts().join(", ")).toStdString();
        EXPECT_FALSE(error->isVisibleTo(form));
        EXPECT_EQ(count(QStringLiteral("SELECT threshold_amount_minor FROM approval_thresholds WHERE voucher_type = 'payment'")), *c.saved);
    }
}

// A held payment is approved on the approvals screen by another manager and posted in the
// requester's name; the requester may not approve it, and Esc in the comment dialog decides nothing.
TEST_F(VoucherEntryTest, AHeldVoucherIsApprovedByAnotherManagerAndPostedInTheRequestersName) {
    const std::int64_t mona = scope().operators().addOperator(owner_, QStringLiteral("Mona"), QStringLiteral("1357"), OperatorRole::manager);
    ApprovalRepository(db(), scope().vouchers()).setThreshold(1, BigInt(5000), VoucherType::payment);
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    typeLines(screen, QStringLiteral("50"), QStringLiteral("50"));
    screen->numberField()->setText(QStringLiteral("P-50"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(waitForDialog("submittedForApprovalDialog"), nullptr);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    backToWindow();

    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    auto* approvals = qobject_cast<ApprovalsScreen*>(shell_->activeScreen());
    ASSERT_NE(approvals, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return approvals->isLoaded() && approvals->cards().size() == 1; }, 10000));
    EXPECT_EQ(approvals->thresholdTexts(), QStringList{"Payment / Threshold: 5000 minor units — 1 tier(s)"});
    run_->shoot(QStringLiteral("approvals-en"));

    const auto decideOnCard = [&](const QString& comment, Qt::Key closeWith) {
        QWidget* card = approvals->cards().front();
        card->findChild<QPushButton*>("approve")->setFocus();
        press(Qt::Key_Space);
        ASSERT_NE(waitForDialog("approvalCommentDialog"), nullptr);
        run_->typeText(comment);
        press(closeWith);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
        backToWindow();
    };
    decideOnCard(QStringLiteral("looks fine"), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM approval_actions")), 0) << "Esc is a cancel, never an approval";

    decideOnCard(QStringLiteral("mine"), Qt::Key_Return);
    QLabel* error = approvals->cards().front()->findChild<QLabel*>("error");
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisibleTo(approvals); }, 10000));
    EXPECT_EQ(error->text(),
              "You submitted this voucher, so another manager or owner has to approve it. You can still reject it to withdraw it.");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'P-50'")), 0);

    run_->context().operatorSession().signIn(mona);
    shell_ = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        approvals = qobject_cast<ApprovalsScreen*>(shell_->activeScreen());
        return approvals && approvals->isLoaded() && approvals->cards().size() == 1;
    }, 10000));
    decideOnCard(QStringLiteral("  ok  "), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'P-50'")) == 1; }, 10000));
    EXPECT_EQ(count(QStringLiteral("SELECT operator_id FROM audit_compliance_log WHERE action = 'post' AND entity_id = "
                                   "(SELECT id FROM vouchers WHERE voucher_number = 'P-50')")),
              owner_);
    EXPECT_EQ(db().customSelect(QStringLiteral("SELECT comment FROM approval_actions")).front().at(0).text(), "ok");
    EXPECT_EQ(balance(rent_), BigInt(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return approvals->cards().empty(); }, 10000));
}

// On a sale the income ledger brings its treatment and the tax button its VAT row, recalculated
// in place; the lines post with their VAT roles and rate.
TEST_F(VoucherEntryTest, TheTaxButtonAddsAndRecalculatesTheSalesVatRow) {
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE nature_type = ? AND parent_group_id IS NULL"), {QString::fromLatin1(nature)}).id;
    };
    const std::int64_t vat = scope().ledgers().createLedger(currency, groupOf("liability"), QStringLiteral("VAT Output"));
    const std::int64_t sales = scope().ledgers().createLedger(currency, groupOf("income"), QStringLiteral("Sales Local"));
    const std::int64_t customer = scope().ledgers().createLedger(currency, groupOf("asset"), QStringLiteral("Noor Stores"));
    PartyDetailsInput rated;
    rated.taxRatePercent = 15.0;
    rated.taxLedgerId = vat;
    scope().ledgers().updatePartyDetails(rated, sales, owner_);

    press(Qt::Key_F8);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    chooseLedger(QStringLiteral("noor"));
    ASSERT_EQ(screen->rowLedgerId(0), customer);
    EXPECT_FALSE(screen->vatTreatmentBox(0)->isVisibleTo(screen)) << "an asset ledger on a sale has no VAT treatment";
    run_->typeText(QStringLiteral("2300"));
    press(Qt::Key_Return);
    chooseLedger(QStringLiteral("sales"));
    ASSERT_EQ(screen->rowLedgerId(1), sales);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->vatTreatmentBox(1)->isVisibleTo(screen); }, 10000));
    EXPECT_EQ(screen->vatTreatmentBox(1)->currentText(), "Standard rated");
    ASSERT_TRUE(screen->taxButton(1)->isVisibleTo(screen));
    EXPECT_EQ(screen->taxButton(1)->text(), "Add tax (15.0%)");
    QTest::keyClick(screen->taxButton(1), Qt::Key_Space);
    EXPECT_EQ(screen->rowCount(), 2) << "no amount, no tax";
    run_->typeText(QStringLiteral("1000"));
    QTest::keyClick(screen->taxButton(1), Qt::Key_Space);
    ASSERT_EQ(screen->rowCount(), 3);
    EXPECT_TRUE(screen->rowIsTaxRow(2));
    EXPECT_FALSE(screen->rowIsDebit(2));
    EXPECT_EQ(screen->rowLedgerId(2), vat);
    EXPECT_EQ(screen->amountField(2)->text(), "150.00");
    EXPECT_EQ(screen->taxButton(1)->text(), "Recalculate tax (15.0%)");

    screen->amountField(1)->setFocus();
    screen->amountField(1)->selectAll();
    run_->typeText(QStringLiteral("2000"));
    QTest::keyClick(screen->taxButton(1), Qt::Key_Space);
    ASSERT_EQ(screen->rowCount(), 3) << "the same tax row is updated";
    EXPECT_EQ(screen->amountField(2)->text(), "300.00");
    EXPECT_TRUE(screen->isBalanced());
    // The treatment's box ends where the ledger field above it ends, one column down the line.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto end = [&](QWidget* w) { return w->mapTo(screen, QPoint(w->width(), 0)).x(); };
            return qAbs(end(screen->vatTreatmentBox(1)) - end(screen->ledgerField(1))) <= 1;
        },
        3000))
        << "treatment box ends at " << screen->vatTreatmentBox(1)->mapTo(screen, QPoint(screen->vatTreatmentBox(1)->width(), 0)).x()
        << ", the ledger field at " << screen->ledgerField(1)->mapTo(screen, QPoint(screen->ledgerField(1)->width(), 0)).x();
    run_->shoot(QStringLiteral("voucher-sales-vat-en"));
    // The ledger field above and the treatment's drop-down mark their lists with one chevron, at
    // the same place from their common end.
    {
        QWidget* ledger = screen->ledgerField(1);
        QWidget* treatment = screen->vatTreatmentBox(1);
        const FieldMarks ledgerMarks = fieldMarks(*ledger);
        const FieldMarks treatmentMarks = fieldMarks(*treatment);
        ASSERT_FALSE(treatmentMarks.chevron.isEmpty());
        ASSERT_FALSE(ledgerMarks.chevron.isEmpty());
        EXPECT_EQ(ledgerMarks.chevron.size(), treatmentMarks.chevron.size());
        EXPECT_EQ(ledger->width() - ledgerMarks.chevron.right(), treatment->width() - treatmentMarks.chevron.right());
        EXPECT_EQ(ledgerMarks.chevron.center().y() - ledger->height() / 2, treatmentMarks.chevron.center().y() - treatment->height() / 2);
        EXPECT_NEAR(ledgerMarks.chevronInk, treatmentMarks.chevronInk, treatmentMarks.chevronInk * 0.1);
    }

    screen->ledgerField(0)->setFocus();
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers")) == 1 && !screen->isPosting(); }, 10000));
    const auto lines = db().customSelect(QStringLiteral(
        "SELECT ledger_id, vat_role, vat_treatment, vat_rate_percent FROM voucher_entries WHERE vat_role IS NOT NULL ORDER BY ledger_id"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at(0).integer(), vat);
    EXPECT_EQ(lines[0].at(1).text(), "vat");
    EXPECT_EQ(lines[0].at(2).text(), "standardRated");
    EXPECT_DOUBLE_EQ(lines[0].at(3).real(), 15.0);
    EXPECT_EQ(lines[1].at(0).integer(), sales);
    EXPECT_EQ(lines[1].at(1).text(), "taxable");
    EXPECT_EQ(balance(vat), BigInt(-30000));
}

// The posting inputs of a line's bill choices, by the ledger and the mode.
TEST(BillPostingInputs, FollowTheLedgerAndTheMode) {
    BillSettlement settle{.mode = BillSettlementMode::againstBills, .allocations = {{7, QStringLiteral("100.00")}, {9, QStringLiteral("x")}}};
    struct Case {
        const char* what;
        BillSettlement settlement;
        bool keepsBills;
        bool isDebit;
        std::vector<BillAllocationInput> allocations;
        bool isNew;
    };
    const std::vector<Case> cases = {
        {"no bills kept: allocations ignored", settle, false, false, {}, true},
        {"new bill", BillSettlement{.mode = BillSettlementMode::newBill, .allocations = settle.allocations}, true, false, {}, true},
        {"on account", BillSettlement{.mode = BillSettlementMode::onAccount, .allocations = settle.allocations}, true, false, {}, false},
        {"credit row: allocations negated, unreadable as zero", settle, true, false, {{7, BigInt(-10000)}, {9, BigInt(0)}}, false},
        {"debit row", settle, true, true, {{7, BigInt(10000)}, {9, BigInt(0)}}, false},
    };
    for (const Case& c : cases) {
        const BillPostingInputs inputs = billPostingInputs(c.settlement, c.keepsBills, c.isDebit, 2);
        EXPECT_EQ(inputs.allocations, c.allocations) << c.what;
        EXPECT_EQ(inputs.isNewBillReference, c.isNew) << c.what;
    }
    // What is left of the line when it is above zero and below the bill, else the whole bill.
    EXPECT_EQ(proposedAllocation(50000, 0, 30000), BigInt(30000));
    EXPECT_EQ(proposedAllocation(50000, 30000, -40000), BigInt(20000));
    EXPECT_EQ(proposedAllocation(0, 0, 40000), BigInt(40000));
    EXPECT_EQ(proposedAllocation(50000, 50000, 40000), BigInt(40000));
    EXPECT_EQ(proposedAllocation(50000, 10000, 40000), BigInt(40000)) << "remaining equal to the bill takes the bill";
}

// A receipt settles two open bills from the keyboard: the proposals follow the line, the summary
// turns from the error colour to the normal one, and the gate records both allocations.
TEST_F(VoucherEntryTest, AReceiptSettlesOpenBillsTaggedWithACostCentre) {
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE nature_type = ? AND parent_group_id IS NULL"), {QString::fromLatin1(nature)}).id;
    };
    const std::int64_t customer = scope().ledgers().createLedger(currency, groupOf("asset"), QStringLiteral("Noor Stores"));
    const std::int64_t sales = scope().ledgers().createLedger(currency, groupOf("income"), QStringLiteral("Sales Local"));
    PartyDetailsInput billWise;
    billWise.maintainBillWise = true;
    scope().ledgers().updatePartyDetails(billWise, customer, owner_);
    const std::int64_t branch = scope().costCentres().create(QStringLiteral("Riyadh Branch"), std::nullopt);
    const QDateTime day(run_->context().now().date(), QTime(0, 0));
    for (const auto& [number, amount] : {std::pair{"INV-1", 30000}, std::pair{"INV-2", 40000}}) {
        scope().vouchers().postVoucher(NewVoucher{
            .voucherType = VoucherType::sales, .voucherNumber = QString::fromLatin1(number), .voucherDate = day,
            .lines = {VoucherLineInput{.ledgerId = customer, .amountMinor = amount, .currencyId = currency},
                      VoucherLineInput{.ledgerId = sales, .amountMinor = -amount, .currencyId = currency}},
            .operatorId = owner_});
    }

    press(Qt::Key_F6);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->costCentreBox(0) != nullptr; }, 10000)) << "a cost centre exists: every row offers it";
    EXPECT_EQ(screen->costCentreBox(0)->currentText(), "None");
    EXPECT_EQ(screen->salespersonBox()->isVisibleTo(screen), false) << "a receipt names no salesperson";
    chooseLedger(QStringLiteral("cash"));
    EXPECT_EQ(screen->billSection(0), nullptr) << "a ledger without bills has no bill-wise box";
    run_->typeText(QStringLiteral("500"));
    // Tab leaves the amount for the cost-centre picker; Down chooses the branch.
    press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->costCentreBox(0)->hasFocus(); }, 5000));
    press(Qt::Key_Down);
    EXPECT_EQ(screen->costCentreBox(0)->currentText(), "Riyadh Branch");

    screen->ledgerField(1)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(1)->hasFocus(); }, 5000));
    chooseLedger(QStringLiteral("noor"));
    ASSERT_EQ(screen->rowLedgerId(1), customer);
    BillWiseSection* bills = screen->billSection(1);
    ASSERT_NE(bills, nullptr);
    EXPECT_EQ(bills->findChild<QLabel*>(QStringLiteral("billWiseTitle"))->text(), "Bill-wise details — Noor Stores");
    EXPECT_TRUE(bills->modeButton(BillSettlementMode::newBill)->isChecked());
    bills->modeButton(BillSettlementMode::againstBills)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->modeButton(BillSettlementMode::againstBills)->hasFocus(); }, 5000));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks().size() == 2; }, 10000));
    // The row amount is still empty: the first bill is proposed whole and the summary is an error.
    bills->billChecks()[1]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks()[1]->hasFocus(); }, 5000));
    press(Qt::Key_Space);
    ASSERT_NE(bills->allocationField(2), nullptr);
    EXPECT_EQ(bills->allocationField(2)->text(), "400.00");
    EXPECT_EQ(bills->summaryText(), "Allocated SAR400.00 of SAR0.00");
    EXPECT_TRUE(bills->summaryShowsError());
    // Unticked, the typed allocation goes; ticked again after the amount, the proposal is fresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks()[1]->hasFocus(); }, 5000)) << "the tick keeps the focus";
    press(Qt::Key_Space);
    EXPECT_EQ(bills->allocationField(2), nullptr);
    screen->amountField(1)->setFocus();
    run_->typeText(QStringLiteral("500"));
    EXPECT_TRUE(screen->isBalanced());
    bills->billChecks()[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks()[0]->hasFocus(); }, 5000));
    press(Qt::Key_Space);
    EXPECT_EQ(bills->allocationField(1)->text(), "300.00");
    bills->billChecks()[1]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks()[1]->hasFocus(); }, 5000));
    press(Qt::Key_Space);
    EXPECT_EQ(bills->allocationField(2)->text(), "200.00");
    EXPECT_EQ(bills->summaryText(), "Allocated SAR500.00 of SAR500.00");
    EXPECT_FALSE(bills->summaryShowsError());
    // The box is read whole, its summary too, in the list of lines above the totals, which it
    // scrolls with rather than in a scroller of its own.
    EXPECT_EQ(scrollerAround(bills), screen->lines());
    const auto inSight = [&](const QWidget* part) {
        const QRect shown(part->mapTo(screen->lines()->viewport(), QPoint(0, 0)), part->size());
        return part->isVisible() && screen->lines()->viewport()->rect().contains(shown);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSight(bills); }, 5000));
    EXPECT_LT(inWindow(bills).bottom(), inWindow(screen->totalsLine()).top());
    // Its bills and its summary stay in sight in either language and theme, the window narrowed
    // and widened again by the walk at each picture, though the keyboard has gone to the shell.
    const auto billsInSight = [&] {
        const QList<QCheckBox*> ticks = bills->billChecks();
        if (ticks.size() != 2) return false;
        const auto* summary = ticks[0]->parentWidget()->findChild<QLabel*>(QStringLiteral("billSummary"));
        return summary && std::all_of(ticks.begin(), ticks.end(), inSight) && inSight(bills->allocationField(1)) &&
               inSight(bills->allocationField(2)) && inSight(summary);
    };
    EXPECT_TRUE(billsInSight());
    run_->shoot(QStringLiteral("voucher-bill-wise-en"));
    EXPECT_TRUE(QTest::qWaitFor(billsInSight, 5000)) << "in English";
    // The same box in Arabic, light and dark, words its texts anew and keeps the allocations.
    run_->context().locale().toggle();
    QCoreApplication::processEvents();
    EXPECT_EQ(bills->summaryText(), "تم تخصيص SAR500.00 من SAR500.00");
    EXPECT_TRUE(QTest::qWaitFor(billsInSight, 5000)) << "in Arabic";
    // An allocated amount stands at the right of its field, as the line's amount does, in Arabic too.
    for (const std::int64_t bill : {1, 2}) {
        QLineEdit* field = bills->allocationField(bill);
        const QImage drawn = field->grab().toImage();
        const QRgb ground = drawn.pixel(drawn.width() / 2, 3);
        int inkLeft = drawn.width(), inkRight = -1;
        for (int y = 4; y < drawn.height() - 4; ++y) {
            for (int x = 4; x < drawn.width() - 4; ++x) {
                if (qGray(drawn.pixel(x, y)) == qGray(ground)) continue;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
        EXPECT_GT(inkLeft, drawn.width() / 2) << field->text().toStdString() << " drawn from " << inkLeft << " to " << inkRight;
    }
    run_->shoot(QStringLiteral("voucher-bill-wise-ar-dark"));
    EXPECT_TRUE(QTest::qWaitFor(billsInSight, 5000)) << "in Arabic, after the walk";
    // The box makes its bills anew at each step of the theme's fade; the list of lines keeps its
    // length all the while, rather than losing the bills' height for a moment, which drew the box
    // without them and cut the list's scroll offset short.
    QWidget* list = screen->lines()->widget();
    EventWatch listLength(list, QEvent::Resize, [list, length = list->height()] { return list->height() >= length; });
    run_->context().themeMode().toggle();
    QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
    EXPECT_EQ(listLength.broken(), 0) << "times the list of lines was laid out shorter";
    run_->shoot(QStringLiteral("voucher-bill-wise-ar-light"));
    EXPECT_TRUE(QTest::qWaitFor(billsInSight, 5000)) << "in Arabic, light";
    run_->context().locale().toggle();
    QCoreApplication::processEvents();
    screen->ledgerField(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));

    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers")) == 3 && !screen->isPosting(); }, 10000))
        << screen->errorText().toStdString();
    const auto allocations = db().customSelect(QStringLiteral(
        "SELECT r.bill_reference, a.allocated_amount_minor FROM bill_allocations a JOIN bill_references r ON r.id = a.bill_reference_id "
        "JOIN vouchers v ON v.id = a.voucher_id WHERE v.voucher_type = 'receipt' ORDER BY r.bill_reference"));
    ASSERT_EQ(allocations.size(), 2u);
    EXPECT_EQ(allocations[0].at(0).text(), "INV-1");
    EXPECT_EQ(allocations[0].at(1).integer(), -30000);
    EXPECT_EQ(allocations[1].at(0).text(), "INV-2");
    EXPECT_EQ(allocations[1].at(1).integer(), -20000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_references")), 2) << "settling opens no new bill";
    EXPECT_EQ(count(QStringLiteral("SELECT cost_centre_id FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                   "WHERE v.voucher_type = 'receipt' AND e.amount_minor > 0")),
              branch);
}

// A bill whose reference was typed in Arabic: its line in the English bill-wise box keeps the
// reference on the left, then the open amount and the word "open", wherever the line is read.
TEST_F(VoucherEntryTest, AnArabicBillReferenceKeepsTheAmountAfterItInTheEnglishBillLine) {
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE nature_type = ? AND parent_group_id IS NULL"), {QString::fromLatin1(nature)}).id;
    };
    const std::int64_t customer = scope().ledgers().createLedger(currency, groupOf("asset"), QStringLiteral("Noor Stores"));
    const std::int64_t sales = scope().ledgers().createLedger(currency, groupOf("income"), QStringLiteral("Sales Local"));
    PartyDetailsInput billWise;
    billWise.maintainBillWise = true;
    scope().ledgers().updatePartyDetails(billWise, customer, owner_);
    const QString reference = QStringLiteral("فاتورة 7");
    scope().vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::sales, .voucherNumber = reference, .voucherDate = QDateTime(run_->context().now().date(), QTime(0, 0)),
        .lines = {VoucherLineInput{.ledgerId = customer, .amountMinor = 30000, .currencyId = currency},
                  VoucherLineInput{.ledgerId = sales, .amountMinor = -30000, .currencyId = currency}},
        .operatorId = owner_});

    press(Qt::Key_F6);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    chooseLedger(QStringLiteral("noor"));
    ASSERT_EQ(screen->rowLedgerId(0), customer);
    BillWiseSection* bills = screen->billSection(0);
    ASSERT_NE(bills, nullptr);
    bills->modeButton(BillSettlementMode::againstBills)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->modeButton(BillSettlementMode::againstBills)->hasFocus(); }, 5000));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bills->billChecks().size() == 1; }, 10000));
    const QString line = bills->billChecks()[0]->accessibleName();
    QString shown = line;
    shown.remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_EQ(shown, reference + " — SAR300.00 open");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
        EXPECT_TRUE(standsLeftOf(line, reference, QStringLiteral("SAR300.00"), screen->font(), direction)) << line.toStdString();
        EXPECT_TRUE(standsLeftOf(line, QStringLiteral("SAR300.00"), QStringLiteral("open"), screen->font(), direction)) << line.toStdString();
    }
}

// A salesperson chosen on a sale travels as the voucher's employee and stays for the next one.
TEST_F(VoucherEntryTest, ASalespersonChosenOnASaleIsTheVouchersEmployee) {
    const std::int64_t rami = scope().employees().createEmployee(
        NewEmployee{.name = QStringLiteral("Rami Saleh"), .position = QStringLiteral("Sales"), .joinDate = run_->context().now()});
    press(Qt::Key_F8);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->salespersonBox()->isVisibleTo(screen); }, 10000));
    EXPECT_EQ(screen->costCentreBox(0), nullptr) << "no cost centre defined: no picker";
    EXPECT_EQ(screen->salespersonBox()->currentText(), "None");
    screen->salespersonBox()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->salespersonBox()->hasFocus(); }, 5000));
    press(Qt::Key_Down);
    EXPECT_EQ(screen->salespersonBox()->currentText(), "Rami Saleh");
    screen->ledgerField(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));
    typeLines(screen, QStringLiteral("75"), QStringLiteral("75"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers")) == 1 && !screen->isPosting(); }, 10000))
        << screen->errorText().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT employee_id FROM vouchers")), rami);
    EXPECT_EQ(screen->salespersonBox()->currentText(), "Rami Saleh") << "the choice survives the post";
}

// A sale like yesterday's, to a customer near the credit limit: the duplicate warning is asked
// first, the credit warning on the next attempt, and the third attempt carries both overrides.
TEST_F(VoucherEntryTest, AcceptedWarningsTravelTogetherUntilTheVoucherPosts) {
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE nature_type = ? AND parent_group_id IS NULL"), {QString::fromLatin1(nature)}).id;
    };
    const std::int64_t customer = scope().ledgers().createLedger(currency, groupOf("asset"), QStringLiteral("Noor Stores"));
    const std::int64_t sales = scope().ledgers().createLedger(currency, groupOf("income"), QStringLiteral("Sales Local"));
    PartyDetailsInput limited;
    limited.creditLimitMinor = BigInt(150000);
    scope().ledgers().updatePartyDetails(limited, customer, owner_);
    const QDateTime today(run_->context().now().date(), QTime(0, 0));
    scope().vouchers().postVoucher(NewVoucher{.voucherType = VoucherType::sales,
                                              .voucherNumber = QStringLiteral("S-1"),
                                              .voucherDate = today.addDays(-1),
                                              .lines = {VoucherLineInput{.ledgerId = customer, .amountMinor = 100000, .currencyId = currency},
                                                        VoucherLineInput{.ledgerId = sales, .amountMinor = -100000, .currencyId = currency}},
                                              .operatorId = owner_});

    press(Qt::Key_F8);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    chooseLedger(QStringLiteral("noor"));
    run_->typeText(QStringLiteral("1000"));
    press(Qt::Key_Return);
    chooseLedger(QStringLiteral("sales local"));
    ASSERT_EQ(screen->rowLedgerId(1), sales);
    run_->typeText(QStringLiteral("1000"));
    screen->numberField()->setText(QStringLiteral("S-2"));

    QStringList asked;
    for (int attempt = 0; attempt < 3 && count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'S-2'")) == 0; ++attempt) {
        if (attempt == 0) press(Qt::Key_Return, Qt::ControlModifier);
        QDialog* dialog = waitForDialog("postingWarningDialog");
        if (!dialog) break;
        asked << dialog->findChild<QLabel*>("title")->text();
        press(Qt::Key_Tab);  // from Cancel to "Post anyway"
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != dialog && (!modal || modal->isVisible());
        }, 10000));
        QTest::qWait(50);
    }
    backToWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'S-2'")) == 1; }, 10000))
        << screen->errorText().toStdString();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Possible duplicate");
    EXPECT_EQ(asked[1], "Credit limit");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = 'duplicate_warning_overridden'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = 'credit_warning_overridden'")), 1);
}

// A purchase with a stock row moves stock into the chosen location; an untouched stock row is
// ignored, and a half-filled or badly typed one stops the posting with its sentence.
TEST_F(VoucherEntryTest, APurchaseWithAStockRowMovesStockAtTheChosenLocation) {
    const std::int64_t currency = db().currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE nature_type = ? AND parent_group_id IS NULL"), {QString::fromLatin1(nature)}).id;
    };
    const std::int64_t purchases = scope().ledgers().createLedger(currency, groupOf("expense"), QStringLiteral("Purchases"));
    const std::int64_t unit = scope().inventory().createUnit(QStringLiteral("Piece"), QStringLiteral("pc"));
    scope().inventory().createGodown(QStringLiteral("Main store"), std::nullopt);
    const std::int64_t annex = scope().inventory().createGodown(QStringLiteral("Annex"), std::nullopt);
    const std::int64_t widget = scope().inventory().createStockItem(std::nullopt, false, QStringLiteral("Widget"), std::nullopt, BigInt(0),
                                                                    BigInt(0), std::nullopt, unit);

    press(Qt::Key_F9);
    auto* screen = qobject_cast<VoucherEntryScreen*>(shell_->activeScreen());
    ASSERT_NE(screen, nullptr);
    // Ready as a user finds it: the form built, the first line focused, the next number proposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->ledgerField(0)->hasFocus() && !screen->numberField()->text().isEmpty(); }, 10000));
    StockRowsSection* stock = screen->stockRows();
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->addButton()->isEnabled(); }, 10000));
    const QLineEdit* narration = screen->findChild<QLineEdit*>(QStringLiteral("narration"));
    ASSERT_NE(narration, nullptr);
    const int usualGap = gapUnder(screen, narration);
    EXPECT_EQ(stock->rowCount(), 1);
    EXPECT_FALSE(stock->removeButton(0)->isVisibleTo(screen)) << "the only stock row cannot be removed";
    chooseLedger(QStringLiteral("purch"));
    ASSERT_EQ(screen->rowLedgerId(0), purchases);
    run_->typeText(QStringLiteral("500"));
    press(Qt::Key_Return);
    chooseLedger(QStringLiteral("cash"));
    run_->typeText(QStringLiteral("500"));

    // Only a quantity typed: the row is taken, and it has no item or location.
    stock->quantityField(0)->setFocus();
    run_->typeText(QStringLiteral("5"));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(screen->errorText(), "Select a stock item and godown for every inventory row (or remove it)");
    stock->itemBox(0)->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(stock->itemBox(0)->currentText(), "Widget");
    stock->godownBox(0)->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(stock->godownBox(0)->currentText(), "Annex");
    for (const QString& rate : {QStringLiteral("-5"), QStringLiteral("x")}) {
        stock->rateField(0)->clear();
        stock->rateField(0)->setFocus();
        run_->typeText(rate);
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(screen->errorText(), "Enter each stock quantity as a whole number above zero, and each rate as an amount such as 50 or 50.25.")
            << rate.toStdString();
        // The refusal says what to do; it is read whole on the totals line.
        const auto* error = screen->findChild<QLabel*>(QStringLiteral("error"));
        (void)QTest::qWaitFor([&] { return bool(drawsWholeText(error)); }, 2000);
        EXPECT_TRUE(drawsWholeText(error)) << rate.toStdString();
    }
    stock->rateField(0)->clear();
    stock->rateField(0)->setFocus();
    run_->typeText(QStringLiteral("100"));
    // A second row left untouched is not posted.
    QTest::keyClick(stock->addButton(), Qt::Key_Space);
    EXPECT_EQ(stock->rowCount(), 2);
    EXPECT_TRUE(stock->removeButton(0)->isVisibleTo(screen));
    // The stock rows scroll with the lines, in the same list, never in a scroller of their own.
    EXPECT_EQ(scrollerAround(stock), screen->lines());
    EXPECT_EQ(scrollerAround(stock->quantityField(1)), screen->lines());
    EXPECT_TRUE(screen->lines()->isAncestorOf(screen->ledgerField(0)));
    EXPECT_LT(inWindow(screen->ledgerField(1)).bottom(), inWindow(stock).top()) << "the stock section follows the lines";
    // With a third row the section is taller than the list: a focused field brings its own row's
    // box in whole.
    QTest::keyClick(stock->addButton(), Qt::Key_Space);
    ASSERT_EQ(stock->rowCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->height() > screen->lines()->viewport()->height(); }, 5000));
    stock->quantityField(2)->setFocus();
    const QWidget* box = stock->quantityField(2);
    while (box && box->objectName() != QLatin1String("stockRow")) box = box->parentWidget();
    ASSERT_NE(box, nullptr);
    const auto boxInSight = [&] {
        const QRect shown(box->mapTo(screen->lines()->viewport(), QPoint(0, 0)), box->size());
        return screen->lines()->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(QTest::qWaitFor(boxInSight, 5000));
    // The ledger grid's header names the ledger columns; once the stock cards fill the list it
    // gives way to them rather than stand over fields it does not name, and it comes back with the
    // lines. Its room stays, so the list does not jump as it goes.
    const auto* columnHeaders = screen->findChild<QWidget*>(QStringLiteral("columnHeaders"));
    ASSERT_NE(columnHeaders, nullptr);
    const int listTop = inWindow(screen->lines()).top();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !columnHeaders->isVisible(); }, 2000)) << "the header stays over the stock cards";
    EXPECT_EQ(inWindow(screen->lines()).top(), listTop);
    // Its room is not left empty: the stock section's heading stands there, as near the narration
    // as the ledger header stood.
    EXPECT_LE(gapUnder(screen, narration), usualGap) << "an empty band under the narration";
    run_->shoot(QStringLiteral("voucher-stock-row-en"));
    run_->context().locale().toggle();
    QCoreApplication::processEvents();
    // Switching the language takes the focus to the shell; given back, it brings its box in.
    stock->quantityField(2)->setFocus();
    EXPECT_TRUE(QTest::qWaitFor(boxInSight, 5000));
    EXPECT_FALSE(columnHeaders->isVisible());
    EXPECT_LE(gapUnder(screen, narration), usualGap) << "an empty band under the narration, in Arabic";
    if (qEnvironmentVariableIsEmpty("KELVARO_SCREENSHOT_DIR")) {
        run_->context().locale().toggle();
        QCoreApplication::processEvents();
    } else {
        run_->shoot(QStringLiteral("voucher-stock-row-ar-dark"));
        run_->context().themeMode().toggle();
        QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
        run_->shoot(QStringLiteral("voucher-stock-row-ar-light"));
        run_->context().locale().toggle();
        QCoreApplication::processEvents();
        run_->shoot(QStringLiteral("voucher-stock-row-en-light"));
        run_->context().themeMode().toggle();
        QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
        screen->ledgerField(0)->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerField(0)->hasFocus(); }, 5000));
    }
    screen->ledgerField(0)->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return columnHeaders->isVisible(); }, 2000)) << "the header comes back with the lines";
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM vouchers")) == 1 && !screen->isPosting(); }, 10000))
        << screen->errorText().toStdString();
    const auto lines = db().customSelect(QStringLiteral("SELECT stock_item_id, godown_id, quantity_minor, rate_minor FROM voucher_inventory_lines"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at(0).integer(), widget);
    EXPECT_EQ(lines[0].at(1).integer(), annex);
    EXPECT_EQ(lines[0].at(2).integer(), 5);
    EXPECT_EQ(lines[0].at(3).integer(), 10000);
    EXPECT_EQ(count(QStringLiteral("SELECT current_qty_minor FROM stock_items")), 5);
    EXPECT_EQ(stock->rowCount(), 1) << "after posting, one empty stock row";
    EXPECT_TRUE(stock->quantityField(0)->text().isEmpty());
}

// A ledger kept in another currency takes the rate of the voucher date when it is chosen and shows
// what the typed base amount is worth in its own currency.
TEST_F(VoucherEntryTest, AForeignCurrencyLedgerShowsItsEquivalentAtTheDaysRate) {
    const std::int64_t usd = scope().currencies().createCurrency(2, QStringLiteral("USD"), QStringLiteral("$"));
    scope().currencies().createExchangeRate(usd, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 3.75);
    const std::int64_t group = db().ledgerGroups().selectOne()->id;
    const std::int64_t supplier = scope().ledgers().createLedger(usd, group, QStringLiteral("Boston Supplies"));
    VoucherEntryScreen* screen = openPayment();
    ASSERT_NE(screen, nullptr);
    chooseLedger(QStringLiteral("boston"));
    ASSERT_EQ(screen->rowLedgerId(0), supplier);
    EXPECT_EQ(screen->amountField(0)->placeholderText(), "Amount (SAR)");
    run_->typeText(QStringLiteral("375"));
    auto* caption = screen->findChildren<QLabel*>(QStringLiteral("foreignEquivalent")).value(0);
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return caption->text() == "≈ 100.00 USD @ 3.7500"; }, 10000)) << caption->text().toStdString();
    EXPECT_TRUE(caption->isVisibleTo(screen));
    screen->amountField(0)->clear();
    EXPECT_FALSE(caption->isVisibleTo(screen)) << "no amount, no equivalent";
}
