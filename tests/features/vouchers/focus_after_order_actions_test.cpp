/*
 * Works the order form and the reports from the keyboard and checks which widget holds the focus
 * after an action. Both tests sign in, wait for the shell, open a tab, move to a control with Tab,
 * press a key and wait until the database or the screen shows the result. Only then do they ask
 * `expectFocusAfter` about the focus, since an earlier check could see the state before the
 * action. Records that need no typing are posted straight through the repositories. Rows are
 * recognised by their text, so a check still holds when the list puts new widgets in their place.
 */
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/voucher_repository.h"
#include "core/widgets/keyboard_row.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_report_view.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/vouchers/presentation/reference_voucher_browser_view.h"
#include "features/vouchers/presentation/reference_voucher_entry_screen.h"
#include "support/focus_after_actions.h"

#include <QComboBox>

namespace {

// Two stock items and a godown, so that an order has something to list.
std::vector<std::int64_t> addStockItems(AppDatabase& db) {
    // The unit goes in first because both stock items refer to its id.
    const std::int64_t unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
    db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Main store")));
    // A braced list is evaluated from left to right, so the first id returned is Widget's and the
    // last Gadget's; the test relies on this with `front()` and `back()`.
    return {db.stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit)),
            db.stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Gadget"), unit))};
}

std::int64_t countWhere(AppDatabase& db, const QString& number) {
    // COUNT(*) gives one row even when no voucher matches, so `front().at(0)` reads 0 then instead
    // of reaching into an empty result.
    return db.customSelect(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE voucher_number = ?"), {number}).front().at(0).integer();
}

// The browser's row of the order numbered `number`, found by what it shows.
std::function<bool(QWidget*)> rowOfOrder(const QString& number) {
    // The number is captured by value because the predicate outlives the argument, which is often
    // a temporary.
    return [number](QWidget* focus) {
        if (focus->objectName() != QLatin1String("voucherRow")) return false;
        const QWidget* content = focus->findChild<QWidget*>();
        // The separator after the number makes the match exact: "SO-0001 |" does not accept a row
        // that starts with "SO-00010 |". A widget without the property gives an empty text and so
        // no match.
        return content && content->property("rowText").toString().startsWith(number + QStringLiteral(" |"));
    };
}

// What a report's row shows, as its content tells it.
QString rowTextOf(const QWidget* row) {
    // Looks at direct children only and takes the first one that carries the property; the row
    // itself is not asked.
    for (const QObject* child : row->children()) {
        if (child->property("rowText").isValid()) return child->property("rowText").toString();
    }
    // An empty text means that no child carries one. Two such rows would compare as equal, so the
    // caller first asserts that the text it remembers is not empty.
    return {};
}

}  // namespace

// An order posted from the keyboard leaves a fresh form with the keyboard on its first item; a
// line taken away leaves it on the line in its place. In the reports, marking an order fulfilled
// or open again keeps it on the same button, the list rebuilt under the keyboard keeps it on the
// same order's row, and Esc from the order goes back to that row.
TEST_P(FocusAfterActionsTest, AnOrderPostedOrMarkedHandsTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    const std::vector<std::int64_t> items = addStockItems(scope.database());
    auto* order = openTab<ReferenceVoucherEntryScreen>(shell, WorkspaceTabType::salesOrder);
    ASSERT_NE(order, nullptr);
    // Waits for the proposed number too, because the query after posting looks for exactly
    // SO-0001.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order->isLoaded() && order->numberField()->text() == QLatin1String("SO-0001"); }, 10000));
    // The first item field is looked up anew at each call, so the check follows the form if its
    // lines are rebuilt. With no item field `value(0)` is null, which matches no focused widget.
    const auto firstItem = [&](QWidget* focus) { return focus == order->findChildren<QComboBox*>(QStringLiteral("item")).value(0); };

    // The first line's item and quantity, then Space on Post.
    ASSERT_TRUE(run_.tabTo(order->findChild<QComboBox*>(QStringLiteral("item"))));
    press(Qt::Key_Down);
    ASSERT_TRUE(run_.tabTo(order->findChild<QLineEdit*>(QStringLiteral("quantity"))));
    run_.typeText(QStringLiteral("5"));
    ASSERT_TRUE(run_.tabTo(order->postButton()));
    press(Qt::Key_Space);
    // The row in the database proves that the order went through. The keyboard was on Post until
    // then, so finding it on the first item afterwards cannot be left over from before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countWhere(scope.database(), QStringLiteral("SO-0001")) == 1; }, 10000));
    expectFocusAfter(QStringLiteral("Space on Post"), firstItem);
    run_.shoot(picture(QStringLiteral("order_posted")));

    // Two lines added, the middle one and then the last taken away with their ✕ from the keyboard.
    for (int added = 0; added < 2; ++added) {
        ASSERT_TRUE(run_.tabTo(order->addItemButton()));
        press(Qt::Key_Space);
    }
    ASSERT_EQ(order->lineCount(), 3);
    // An ASSERT in here leaves only the lambda, which therefore has to return void; the test
    // itself runs on with the failure recorded.
    const auto removeFromKeyboard = [&](int line, const QString& action, int expectedLine) {
        const auto lines = order->findChildren<QWidget*>(QStringLiteral("line"));
        // Lines count from 0, and `value` gives null past the end, which the next check reports.
        QPushButton* remove = order->findChildren<QPushButton*>(QStringLiteral("removeLine")).value(line);
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(run_.tabTo(remove));
        const int before = order->lineCount();
        press(Qt::Key_Space);
        // The count is compared right after the key press without waiting, so the form has to drop
        // the line while it handles the key.
        ASSERT_EQ(order->lineCount(), before - 1);
        // Looked up after the removal, so `expectedLine` counts among the lines that are left.
        QWidget* expected = order->findChildren<QComboBox*>(QStringLiteral("item")).value(expectedLine);
        ASSERT_NE(expected, nullptr);
        // Climbs from the item field to the box of its line, because the focus may land on
        // whichever control of that line. If there is no such box the pointer ends as null and the
        // predicate fails.
        QWidget* expectedBox = expected->parentWidget();
        while (expectedBox && expectedBox->objectName() != QLatin1String("line")) expectedBox = expectedBox->parentWidget();
        expectFocusAfter(action, [expectedBox](QWidget* focus) { return expectedBox && expectedBox->isAncestorOf(focus); });
    };
    removeFromKeyboard(1, QStringLiteral("Space on a middle line's remove"), 1);
    removeFromKeyboard(1, QStringLiteral("Space on the last line's remove"), 0);

    // Two more orders, then the reports' list of them, opened from its card.
    for (const QString& number : {QStringLiteral("SO-0002"), QStringLiteral("SO-0003")}) {
        // Posted through the repository, since the form has already been covered; the numbers go
        // on from SO-0001.
        scope.referenceVouchers().postReferenceVoucher({{.stockItemId = items.front(), .quantityMinor = 2}}, std::nullopt, owner_, std::nullopt,
                                                      QDateTime(QDate(2025, 6, 1), QTime(0, 0)), number, VoucherType::salesOrder);
    }
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(run_.tabTo(hub->findChild<QWidget*>(QStringLiteral("card-ordersDeliveryNotes"))));
    press(Qt::Key_Return);
    ReferenceVoucherBrowserView* browser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The cast gives null as long as another body is on top, so `browser` is set only once the
        // list itself is showing. Three rows are the order from the form and the two posted above.
        browser = qobject_cast<ReferenceVoucherBrowserView*>(hub->topBody());
        return browser && browser->isLoaded() && browser->rowTexts().size() == 3;
    }, 10000));
    // Finds the row afresh from its text. Use the result at once and don't keep it, as a rebuild
    // of the list may replace the row's widget.
    const auto rowOf = [&](const QString& number) {
        const auto rows = browser->findChildren<QWidget*>(QStringLiteral("voucherRow"));
        const auto found = std::find_if(rows.begin(), rows.end(), rowOfOrder(number));
        return found == rows.end() ? nullptr : *found;
    };

    // An order posted elsewhere while the keyboard is on a row of the list.
    ASSERT_TRUE(run_.tabTo(rowOf(QStringLiteral("SO-0002"))));
    // Goes past the screen on purpose: no key is pressed, so the list has to notice the new order
    // by itself and grow from 3 rows to 4.
    scope.referenceVouchers().postReferenceVoucher({{.stockItemId = items.back(), .quantityMinor = 1}}, std::nullopt, owner_, std::nullopt,
                                                  QDateTime(QDate(2025, 5, 1), QTime(0, 0)), QStringLiteral("SO-0004"),
                                                  VoucherType::salesOrder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->rowTexts().size() == 4; }, 10000));
    expectFocusAfter(QStringLiteral("the list rebuilt under a row"), rowOfOrder(QStringLiteral("SO-0002")));

    // The order opened with Enter, marked fulfilled and open again with Space on its button.
    ASSERT_TRUE(run_.tabTo(rowOf(QStringLiteral("SO-0002"))));
    press(Qt::Key_Return);
    ReferenceVoucherDetailView* detail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        detail = qobject_cast<ReferenceVoucherDetailView*>(hub->topBody());
        // The view can be on top before it has a button to show, so the wait asks for both.
        return detail && detail->toggleButton();
    }, 10000));
    // The value only picks the label and the picture; the same button is pressed both times, first
    // to fulfil the order and then to open it again.
    for (const bool fulfilled : {true, false}) {
        ASSERT_TRUE(run_.tabTo(detail->toggleButton()));
        const QString before = detail->statusText();
        press(Qt::Key_Space);
        // Compares with the status read before the key press and not with a fixed wording, so the
        // check doesn't depend on the language. The button is asked for again because it may be
        // missing while the view refreshes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->toggleButton() && detail->statusText() != before; }, 10000));
        expectFocusAfter(fulfilled ? QStringLiteral("Space on Mark as fulfilled") : QStringLiteral("Space on Mark as open again"),
                         named(QStringLiteral("toggleFulfilled")));
        if (fulfilled) run_.shoot(picture(QStringLiteral("order_marked")));
    }
    press(Qt::Key_Escape);
    // Expects the very same browser object back, so the hub has to keep the list alive beneath the
    // order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->topBody() == browser; }, 5000)) << faults_.join(u'\n').toStdString();
    expectFocusAfter(QStringLiteral("Esc on the order"), rowOfOrder(QStringLiteral("SO-0002")));
    run_.shoot(picture(QStringLiteral("order_left")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// Esc from a voucher opened from a report's row goes back to that row, also when the report was
// read again meanwhile.
TEST_P(FocusAfterActionsTest, AVoucherLeftWithEscHandsTheKeyboardBackToItsRow) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    CompanyScope& scope = *run_.context().activeCompany().scope();
    AppDatabase& db = scope.database();
    const std::int64_t currency = db.currencies().selectOne()->id;
    const std::int64_t group = db.ledgerGroups().selectOne()->id;
    const std::int64_t rent = scope.ledgers().createLedger(currency, group, QStringLiteral("Office Rent"));
    const std::int64_t cash = scope.ledgers().createLedger(currency, group, QStringLiteral("Petty Cash"));
    // The two lines cancel out, as in 3000 and -3000 for day 3. The day also sets the date in June
    // 2025, so it has to stay within 1 to 30.
    const auto post = [&](const QString& number, int day) {
        scope.vouchers().postVoucher(NewVoucher{.voucherType = VoucherType::payment,
                                                .voucherNumber = number,
                                                .voucherDate = QDateTime(QDate(2025, 6, day), QTime(0, 0)),
                                                .lines = {VoucherLineInput{.ledgerId = rent, .amountMinor = 1000 * day, .currencyId = currency},
                                                          VoucherLineInput{.ledgerId = cash, .amountMinor = -1000 * day, .currencyId = currency}},
                                                .operatorId = owner_});
    };
    for (int day = 1; day <= 3; ++day) post(QStringLiteral("P-%1").arg(day), day);
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(run_.tabTo(hub->findChild<QWidget*>(QStringLiteral("quick-dayBook"))));
    press(Qt::Key_Return);
    DrillReportView* book = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        book = qobject_cast<DrillReportView*>(hub->topBody());
        // Three rows with the focus on row 0 is the starting point for the Down key in the loop.
        return book && book->list()->rowCount() == 3 && book->list()->focusedIndex() == 0;
    }, 10000));

    struct Case {
        const char* action;
        bool readAgain;
    };
    // The cases build on each other: the first goes down from row 0 and has to come back to the
    // row it opened, from which the second moves on. The extra voucher comes last, so the first
    // case sees an unchanged report.
    for (const Case& c : {Case{"Esc on a voucher", false}, Case{"Esc on a voucher, the report read again meanwhile", true}}) {
        press(Qt::Key_Down);
        const int opened = book->list()->focusedIndex();
        ASSERT_GT(opened, 0);
        // Remembered as text, because the row's index may shift once another voucher is added.
        const QString openedText = rowTextOf(book->list()->row(opened));
        ASSERT_FALSE(openedText.isEmpty());
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto* detail = qobject_cast<VoucherDetailView*>(hub->topBody());
            return detail && detail->isLoaded();
        }, 10000));
        // Counted before the extra voucher is posted, while the report lies beneath the open one.
        const int rows = book->list()->rowCount();
        if (c.readAgain) post(QStringLiteral("P-9"), 28);
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub->topBody() == book; }, 5000));
        // The report may be read again before or after Esc, so this waits for the new count, 3 + 1
        // = 4; in the first case 3 is expected to stay 3.
        ASSERT_TRUE(QTest::qWaitFor([&] { return book->list()->rowCount() == rows + (c.readAgain ? 1 : 0); }, 10000));
        // The ancestor test comes first, so `rowTextOf` is only asked about a widget inside the
        // list.
        expectFocusAfter(QString::fromLatin1(c.action), [&](QWidget* focus) {
            return book->list()->isAncestorOf(focus) && rowTextOf(focus) == openedText;
        });
        run_.shoot(picture(QStringLiteral("voucher_left%1").arg(c.readAgain ? QStringLiteral("_read_again") : QString())));
    }
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
