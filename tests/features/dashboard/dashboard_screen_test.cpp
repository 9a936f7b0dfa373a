#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/localization/accounting_labels.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/reports/asset_screens_fixture.h"
#include "features/reports/report_layout_checks.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "support/colour_contrast.h"
#include "support/leading_plus.h"
#include "support/line_marks.h"
#include "support/shown_child.h"
#include "support/visual_order.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

class DashboardScreenTest : public AssetScreensFixture {
protected:
    // A customer kept bill-wise under the assets, owing `balance`.
    std::int64_t debtor(const char* name, std::int64_t balance) {
        auto holder = LedgersCompanion::insert(QString::fromUtf8(name), group("Assets"), currency_);
        holder.maintainBillWise = true;
        const std::int64_t id = db().ledgers().insert(holder);
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = ? WHERE id = ?"), {balance, id});
        return id;
    }
    int tabsOf(WorkspaceTabType type) {
        int n = 0;
        for (const WorkspaceTab& tab : context().workspace().state().tabs) n += tab.type == type;
        return n;
    }
    static void pressOn(QWidget* widget, Qt::Key key) {
        // A dialog that just closed may have left no window active.
        if (!QApplication::activeModalWidget()) QApplication::setActiveWindow(widget->window());
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000));
        QTest::keyClick(widget, key);
    }
    // Where the chart draws the bars of a month, from the left edge of the chart.
    static qreal chartXOfMonth(DashboardScreen* screen, AppLanguage language, int month) {
        // The chart lays itself out once it has been shown; the dashboard may put a new chart in
        // its place while the test waits (each of its figures arrives on its own), so the chart is
        // looked for again at every turn.
        const auto shownChart = [screen]() -> QChart* {
            auto* view = screen->findChild<QChartView*>(QStringLiteral("incomeExpenseChart"));
            return view && view->chart() && view->chart()->plotArea().width() > 0 ? view->chart() : nullptr;
        };
        if (!QTest::qWaitFor([&] { return shownChart() != nullptr; }, 5000)) return -1;
        QChart* chart = shownChart();
        auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
        auto* months = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        if (!series || !months) return -1;
        const qsizetype at = months->categories().indexOf(shortMonthName(language, month));
        if (at < 0) return -1;
        return chart->mapToPosition(QPointF(static_cast<qreal>(at), 0), series).x();
    }
    template <class Dialog>
    Dialog* waitForDialog(const QString& name) {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->objectName() == name && dialog->isVisible();
        }, 10000)) << name.toStdString();
        return dialog;
    }
};

}  // namespace

namespace {

// A card's frame is drawn in the theme's soft outline, well below the contrast of the text: a frame
// in the outline colour stripped of its transparency stood out as a line of full ink.
void expectSoftCardFrames(QWidget* screen) {
    const AppTheme& theme = AppTheme::of(screen);
    const QList<QFrame*> cards = screen->findChildren<QFrame*>(QStringLiteral("dashboardCard"));
    ASSERT_FALSE(cards.isEmpty());
    for (QFrame* card : cards) {
        if (!card->isVisible()) continue;
        const QImage drawn = card->grab().toImage();
        const QRgb frame = drawn.pixel(drawn.width() / 2, 0);
        const QRgb inside = drawn.pixel(drawn.width() / 2, 3);
        const double text = contrastRatio(theme.scheme().onSurface.rgb(), inside);
        EXPECT_LT(contrastRatio(frame, inside), 1 + (text - 1) / 3) << "a card's frame drawn as strong as its text";
    }
}

}  // namespace

TEST_F(DashboardScreenTest, AnEmptyCompanyShowsZerosAndNoActivity) {
    auto* screen = open<DashboardScreen>();
    EXPECT_EQ(screen->greeting(), "Welcome back, Owner");
    EXPECT_EQ(screen->snapshotTexts(), QStringList({"Total Assets | " + money(0) + " | As of today",
                                                    "Liabilities + Equity | " + money(0) + " | As of today",
                                                    "Net Profit | " + money(0) + " | ▲ Profit",
                                                    "Cash & Bank | " + money(0) + " | No change this month"}));
    ASSERT_NE(screen->findChild<QLabel*>("chartEmpty"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("chartEmpty")->text(), "No posted income or expense in the last 6 months.");
    EXPECT_TRUE(screen->recentTexts().isEmpty());
    shoot(QStringLiteral("dashboard_empty_en_light"));
    expectSoftCardFrames(screen);
    screen = open<DashboardScreen>(true, true);
    shoot(QStringLiteral("dashboard_empty_ar_dark"));
    expectSoftCardFrames(screen);
}

// The recent vouchers' totals, of different lengths, end on one line by their last digit in both
// languages and themes: a figure reads left to right in Arabic too, so only its right end lines up
// the places of the amounts above and below it.
TEST_F(DashboardScreenTest, RecentTotalsEndOnOneLineByTheirLastDigit) {
    posted(QDateTime(QDate(2025, 6, 1), QTime(9, 0)), cash_, sales_, 123456700);
    posted(QDateTime(QDate(2025, 6, 2), QTime(9, 0)), rent_, cash_, 7000);
    posted(QDateTime(QDate(2025, 6, 3), QTime(9, 0)), cash_, sales_, 500000);
    for (const auto& [arabic, dark] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        const std::string look = std::string(arabic ? "Arabic" : "English") + (dark ? " dark" : " light");
        SCOPED_TRACE(look);
        auto* screen = open<DashboardScreen>(arabic, dark);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().size() == 3; }, 10000));
        QCoreApplication::processEvents();
        // The totals are the figures of the card laid out as a grid, looked for again after each
        // turn of the loop, in which the dashboard may build its cards anew.
        const auto totalsShown = [screen] {
            std::vector<const FigureText*> totals;
            for (const FigureText* figure : screen->findChildren<FigureText*>()) {
                if (figure->isVisible() && qobject_cast<QGridLayout*>(figure->parentWidget()->layout())) totals.push_back(figure);
            }
            return totals;
        };
        ASSERT_EQ(totalsShown().size(), 3u);
        // The card may stand below the fold of a taller Arabic page: bring it into sight.
        if (auto* page = screen->findChild<QScrollArea*>()) {
            for (const FigureText* total : totalsShown()) page->ensureWidgetVisible(const_cast<FigureText*>(total), 0, 0);
        }
        QCoreApplication::processEvents();
        const std::vector<const FigureText*> totals = totalsShown();
        ASSERT_EQ(totals.size(), 3u);
        const QImage shown = screen->window()->grab().toImage();
        std::vector<int> ends;
        for (const FigureText* total : totals) ends.push_back(report_checks::inkRange(shown, total).second);
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_GE(*low, 0);
        EXPECT_LE(*high - *low, 1) << "the totals end from x " << *low << " to " << *high;
    }
    shoot(QStringLiteral("dashboard_recent_totals_ar_dark"));
}

// The New Voucher button's drop-down arrow stands on the label's line, beside it at the button's
// far end, in both languages and themes; the toolkit's own put it in the bottom corner.
TEST_F(DashboardScreenTest, TheNewVoucherArrowStandsBesideItsLabel) {
    for (const auto& [arabic, dark] : {std::pair{false, false}, std::pair{true, true}, std::pair{false, true}, std::pair{true, false}}) {
        SCOPED_TRACE(std::string(arabic ? "Arabic" : "English") + (dark ? " dark" : " light"));
        auto* screen = open<DashboardScreen>(arabic, dark);
        const QImage drawn = screen->newVoucherButton()->grab().toImage();
        const QRect inside = drawn.rect().adjusted(3, 3, -3, -3);
        std::map<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[drawn.pixel(x, y)];
        const QRgb fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
        const auto inked = [&](int x, int y) { return std::abs(qGray(drawn.pixel(x, y)) - qGray(fill)) > 40; };
        const auto columnInked = [&](int x) {
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                if (inked(x, y)) return true;
            return false;
        };
        // Ink runs across the button: the arrow is the run at the far end, the label the rest.
        std::vector<std::pair<int, int>> runs;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!columnInked(x)) continue;
            if (runs.empty() || runs.back().second < x - 4) runs.push_back({x, x});
            else runs.back().second = x;
        }
        ASSERT_GE(runs.size(), 2u);
        const auto arrow = arabic ? runs.front() : runs.back();
        const auto label = arabic ? std::pair(runs[1].first, runs.back().second) : std::pair(runs.front().first, runs[runs.size() - 2].second);
        const auto middle = [&](std::pair<int, int> columns) {
            int top = inside.bottom(), bottom = inside.top();
            for (int x = columns.first; x <= columns.second; ++x)
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    if (inked(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
            return (top + bottom) / 2.0;
        };
        EXPECT_NEAR(middle(arrow), middle(label), 2.0) << "arrow at x " << arrow.first << "-" << arrow.second;
        const int gap = arabic ? label.first - arrow.second : arrow.first - label.second;
        EXPECT_LE(gap, 16) << "the arrow stands beside the label";
        EXPECT_GE(gap, 4);
    }
}

TEST_F(DashboardScreenTest, ShowsTheReportFiguresAndFollowsEachPosting) {
    // Sales in April and June, rent in May and June, and more than five vouchers in all.
    posted(QDateTime(QDate(2025, 4, 10), QTime(9, 0)), cash_, sales_, 500000);
    posted(QDateTime(QDate(2025, 5, 3), QTime(9, 0)), rent_, cash_, 120000);
    posted(QDateTime(QDate(2025, 6, 1), QTime(9, 0)), cash_, sales_, 80000);
    posted(QDateTime(QDate(2025, 6, 2), QTime(9, 0)), rent_, cash_, 30000);
    posted(QDateTime(QDate(2025, 6, 3), QTime(9, 0)), cash_, sales_, 10000);
    posted(QDateTime(QDate(2025, 6, 4), QTime(9, 0)), cash_, sales_, 20000);
    // Running balances follow the entries, as posting would leave them.
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = (SELECT COALESCE(SUM(amount_minor), 0) FROM voucher_entries "
                                        "WHERE ledger_id = ledgers.id)"));

    auto* screen = open<DashboardScreen>();
    ReportsRepository& reports = scope().reports();
    const auto expectFiguresOfTheBooks = [&] {
        const BalanceSheetResult sheet = reports.balanceSheet();
        ASSERT_TRUE(screen->figures());
        EXPECT_EQ(screen->figures()->balanceSheet.totalAssetsMinor, sheet.totalAssetsMinor);
        EXPECT_EQ(screen->figures()->balanceSheet.currentProfitMinor, sheet.currentProfitMinor);
        EXPECT_EQ(screen->snapshotTexts().value(0), "Total Assets | " + money(sheet.totalAssetsMinor.convert_to<std::int64_t>()) + " | As of today");
        EXPECT_EQ(screen->figures()->months.size(), reports.monthlyIncomeExpenseSummary().size());
    };
    expectFiguresOfTheBooks();
    EXPECT_EQ(screen->snapshotTexts().value(2), "Net Profit | " + money(460000) + " | ▲ Profit");
    // The till is not a cash-or-bank ledger, so the month's cash and bank change is none.
    EXPECT_EQ(screen->snapshotTexts().value(3), "Cash & Bank | " + money(0) + " | No change this month");
    // The largest bar is April's 5,000.00: the axis tops at 6,000 with grid lines 1,250 apart.
    ASSERT_TRUE(screen->chartAxis());
    EXPECT_DOUBLE_EQ(screen->chartAxis()->first, 6000.0);
    EXPECT_DOUBLE_EQ(screen->chartAxis()->second, 1250.0);
    EXPECT_EQ(screen->recentTexts().size(), 5);
    EXPECT_EQ(screen->recentTexts().value(0), "Journal | J-6 | 2025-06-04 | " + money(20000));
    shoot(QStringLiteral("dashboard_en_light"));
    EXPECT_TRUE(plusLeadsLabel(screen->newVoucherButton()));

    // Any write to the books recomputes the dashboard in place.
    posted(QDateTime(QDate(2025, 6, 5), QTime(9, 0)), rent_, cash_, 7000);
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + 7000 WHERE id = ?"), {rent_});
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor - 7000 WHERE id = ?"), {cash_});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().value(0).startsWith("Journal | J-7"); }, 10000));
    expectFiguresOfTheBooks();
    EXPECT_EQ(screen->snapshotTexts().value(2), "Net Profit | " + money(453000) + " | ▲ Profit");

    // Time runs with the reading direction: April stands left of June in English and right of it in Arabic.
    const qreal aprilInEnglish = chartXOfMonth(screen, AppLanguage::english, 4);
    const qreal juneInEnglish = chartXOfMonth(screen, AppLanguage::english, 6);
    ASSERT_GE(aprilInEnglish, 0);
    EXPECT_LT(aprilInEnglish, juneInEnglish);

    screen = open<DashboardScreen>(true, false);
    const qreal aprilInArabic = chartXOfMonth(screen, AppLanguage::arabic, 4);
    const qreal juneInArabic = chartXOfMonth(screen, AppLanguage::arabic, 6);
    ASSERT_GE(juneInArabic, 0);
    EXPECT_GT(aprilInArabic, juneInArabic);
    shoot(QStringLiteral("dashboard_ar_light"));
    EXPECT_TRUE(plusLeadsLabel(screen->newVoucherButton()));
    screen = open<DashboardScreen>(false, true);
    shoot(QStringLiteral("dashboard_en_dark"));
}

TEST_F(DashboardScreenTest, TheInsightFeedListsQuietDebtorsAndDraftsAReminder) {
    // Noor last bought exactly 60 days ago and owes 1,234.56; Basma has owed 50.50 since opening.
    const std::int64_t noor = debtor("Noor Trading", 123456);
    debtor("Basma", 5050);
    const std::int64_t id = db().vouchers().insert(
        VouchersCompanion::insert(VoucherType::sales, QStringLiteral("S-1"), window_.now_.addDays(-60), VoucherStatus::posted));
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, noor, 123456, currency_));
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, sales_, -123456, currency_));
    // The sale moved the income ledger too, and Basma's opening debt stands against capital, so the
    // figures beside the feed balance.
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = -123456 WHERE id = ?"), {sales_});
    const std::int64_t capital = ledger("Capital", "Equity");
    db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = -5050, current_balance_minor = -5050 WHERE id = ?"), {capital});

    auto* screen = open<DashboardScreen>();
    QList<QUrl> opened;
    screen->setUrlOpener([&](const QUrl& url) { opened << url; });
    EXPECT_EQ(screen->insightTexts(), QStringList({"Possible overdue: Noor Trading | No activity in 60 days, balance of 1235 outstanding.",
                                                   "Possible overdue: Basma | A balance of 51 has been outstanding since opening."}));
    ASSERT_EQ(screen->reminderButtons().size(), 2);
    EXPECT_EQ(screen->reminderButtons().front()->text(), "✉ Draft reminder");
    EXPECT_TRUE(screen->chartAndInsightsSideBySide());
    EXPECT_EQ(screen->snapshotTexts().value(0), "Total Assets | " + money(123456 + 5050) + " | As of today");
    EXPECT_EQ(screen->snapshotTexts().value(1), "Liabilities + Equity | " + money(123456 + 5050) + " | As of today");
    EXPECT_EQ(screen->snapshotTexts().value(2), "Net Profit | " + money(123456) + " | ▲ Profit");
    shoot(QStringLiteral("dashboard_insights_en_light"));

    // The reminder leaves as a mail address, its subject and body encoded as URI components.
    pressOn(screen->reminderButtons().front(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1 && screen->reminderButtons().front()->isEnabled(); }, 10000));
    const QString url = opened.front().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(url.startsWith("mailto:?subject=Friendly%20reminder%3A%20balance%20with%20Acme&body=Dear%20Noor%20Trading%2C%0A%0AJust%20a%20friendly"))
        << url.toStdString();
    EXPECT_NE(url.indexOf("1234.56."), -1);

    // The chart and the insights stand side by side from 760 pixels on, stacked below.
    auto* split = screen->findChild<QWidget*>("chartAndInsights");
    split->resize(760, split->height());
    EXPECT_TRUE(screen->chartAndInsightsSideBySide());
    split->resize(759, split->height());
    EXPECT_FALSE(screen->chartAndInsightsSideBySide());

    screen = open<DashboardScreen>(true, true);
    // Each inserted value stands in its own isolate inside the right-to-left sentence.
    EXPECT_EQ(screen->insightTexts().value(1), "تأخر محتمل: \u2066Basma\u2069 | رصيد \u206651\u2069 قائم منذ الافتتاح.");
    shoot(QStringLiteral("dashboard_insights_ar_dark"));
}

TEST_F(DashboardScreenTest, QuickActionsTheNewVoucherMenuAndTheSnapshotExport) {
    auto* screen = open<DashboardScreen>();
    EXPECT_EQ(screen->insightTexts(), QStringList{"No issues detected."});
    ASSERT_EQ(screen->quickActions().size(), 5);
    // Sales twice gives two sales tabs; the one reports tab is re-activated.
    pressOn(screen->quickActions()[2], Qt::Key_Return);
    pressOn(screen->quickActions()[2], Qt::Key_Space);
    pressOn(screen->quickActions()[4], Qt::Key_Return);
    pressOn(screen->quickActions()[4], Qt::Key_Return);
    EXPECT_EQ(tabsOf(WorkspaceTabType::sales), 2);
    EXPECT_EQ(tabsOf(WorkspaceTabType::reports), 1);
    const std::vector<WorkspaceTab>& tabs = context().workspace().state().tabs;
    EXPECT_EQ(tabs.back().title, "Report Hub");

    // New Voucher: Space opens the menu, which runs until an entry is chosen; the fifth is the journal.
    QStringList entries;
    screen->newVoucherButton()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->newVoucherButton()->hasFocus(); }, 5000));
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000)) return;
        for (QAction* action : menu->actions()) entries << action->text();
        window_.shoot(QStringLiteral("dashboard_new_voucher_menu_en_light"), menu);
        for (int i = 0; i < 5; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(screen->newVoucherButton(), Qt::Key_Space);
    EXPECT_EQ(entries, QStringList({"Payment", "Receipt", "Sales", "Purchase", "Journal", "Contra"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabsOf(WorkspaceTabType::journal) == 1; }, 5000));
    EXPECT_EQ(context().workspace().state().activeTab()->title, "Journal");

    // Export hands the figures of the moment to the toolbar's table.
    posted(QDateTime(QDate(2025, 6, 1), QTime(9, 0)), cash_, sales_, 250000);
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = 250000 WHERE id = ?"), {cash_});
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = -250000 WHERE id = ?"), {sales_});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().size() == 1; }, 10000));
    std::vector<ReportTable> exported;
    screen->setExports({[&](const ReportTable& t) { exported.push_back(t); }, [](const ReportTable&) {}, [](const ReportTable&) {}});
    ASSERT_TRUE(screen->exportButton()->isEnabled());
    pressOn(screen->exportButton(), Qt::Key_Space);
    auto* dialog = waitForDialog<QDialog>(QStringLiteral("exportSnapshotDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Dashboard Snapshot");
    EXPECT_LE(dialog->width(), 420);
    window_.shoot(QStringLiteral("dashboard_export_en_light"), dialog);
    QTest::keyClick(dialog->findChild<ReportExportToolbar*>()->pdfButton(), Qt::Key_Space);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported.front().title, "Dashboard Snapshot");
    EXPECT_EQ(exported.front().companyName, "Acme");
    EXPECT_EQ(exported.front().periodText, "As of 2025-06-15");
    EXPECT_EQ(exported.front().headers, QStringList({"Metric", "Value"}));
    EXPECT_EQ(exported.front().rows, (std::vector<QStringList>{{"Total Assets", "2,500.00"},
                                                               {"Liabilities + Equity", "2,500.00"},
                                                               {"Net Profit", "2,500.00"},
                                                               {"Cash & Bank (closing)", "0.00"}}));
    dialog->reject();
}

TEST_F(DashboardScreenTest, DueRecurringVouchersArePostedFromTheirTilesThroughTheWarningLoop) {
    // Two alike monthly rent templates due today: the second looks like the first once that is posted.
    RecurringVoucherRepository& recurring = scope().recurringVouchers();
    const std::vector<RecurringVoucherLineInput> lines{{rent_, BigInt(150000), currency_}, {cash_, BigInt(-150000), currency_}};
    for (const char* name : {"Office rent", "Store rent"}) {
        recurring.create(RecurrenceFrequency::monthly, lines, QString::fromLatin1(name), std::nullopt, window_.now_, VoucherType::payment);
    }
    auto* screen = open<DashboardScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueHeading() == "Recurring vouchers due (2)"; }, 10000));
    shoot(QStringLiteral("dashboard_due_en_light"));

    const auto post = [&](bool expectWarning) {
        // The tile on screen, not one rebuilt away and waiting to be deleted.
        auto* tile = shownChild<DueRecurringVoucherTile>(screen);
        ASSERT_NE(tile, nullptr);
        pressOn(tile->postButton(), Qt::Key_Space);
        QDialog* confirm = waitForDialog<QDialog>(QStringLiteral("confirmTemplatePost"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->focusWidget(), confirm->findChild<QPushButton*>(QStringLiteral("accept"))) << "posting a due template starts on Post";
        if (!expectWarning) window_.shoot(QStringLiteral("dashboard_due_confirm_en_light"), confirm);
        QTest::keyClick(confirm->focusWidget(), Qt::Key_Return);
        if (!expectWarning) return;
        QDialog* warning = waitForDialog<QDialog>(QStringLiteral("postingWarningDialog"));
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->windowTitle(), "Possible duplicate");
        window_.shoot(QStringLiteral("dashboard_due_warning_en_light"), warning);
        QTest::keyClick(static_cast<ConfirmDialog*>(warning)->confirmButton(), Qt::Key_Space);
    };
    post(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueHeading() == "Recurring vouchers due (1)"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().size() == 1; }, 10000));
    post(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueHeading().isEmpty(); }, 10000)) << "both posted, due next in July";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->recentTexts().size() == 2; }, 10000));
    EXPECT_TRUE(screen->recentTexts().front().startsWith("Payment | "));
    EXPECT_EQ(count(QStringLiteral("vouchers")), 2);

    recurring.create(RecurrenceFrequency::monthly, lines, QStringLiteral("إيجار المستودع"), std::nullopt, window_.now_, VoucherType::payment);
    screen = open<DashboardScreen>(true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->dueHeading() == "مستندات متكررة مستحقة (1)"; }, 10000));
    shoot(QStringLiteral("dashboard_due_ar_light"));
}

TEST_F(DashboardScreenTest, WithoutCurrenciesTheSnapshotSaysSoAndExportIsDisabled) {
    db().customStatement(QStringLiteral("DELETE FROM ledgers"));
    db().customStatement(QStringLiteral("DELETE FROM currencies"));
    auto* screen = open<DashboardScreen>();
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    EXPECT_TRUE(screen->snapshotTexts().isEmpty());
    EXPECT_TRUE(screen->recentTexts().isEmpty());
    EXPECT_TRUE(screen->dueHeading().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == "No currencies configured yet") return true;
        }
        return false;
    }, 5000));
}

TEST_F(DashboardScreenTest, InANarrowWindowTheQuickActionsAndFiguresWrapOntoFurtherLines) {
    for (const auto& [isArabic, isDark, shot] : std::vector<std::tuple<bool, bool, QString>>{
             {false, false, QStringLiteral("dashboard_narrow_en_light")},
             {false, true, QStringLiteral("dashboard_narrow_en_dark")},
             {true, false, QStringLiteral("dashboard_narrow_ar_light")},
             {true, true, QStringLiteral("dashboard_narrow_ar_dark")},
         }) {
        SCOPED_TRACE(shot.toStdString());
        const bool rightToLeft = isArabic;
        auto* screen = open<DashboardScreen>(isArabic, isDark);
        host_->resize(560, 900);
        auto* tiles = screen->findChild<QWidget*>("quickActions");
        ASSERT_NE(tiles, nullptr);
        QWidget* cards = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            cards = screen->findChild<QWidget*>("snapshotCards");
            return cards && cards->isVisible() && tiles->width() < 560;
        }, 10000)) << "the figures are shown and the tiles take the narrow width";
        QTest::qWait(50);

        // Each line of `widgets` is filled from the leading side; nothing reaches past the row.
        const auto linesOf = [&](const QList<QWidget*>& widgets, QWidget* row) {
            std::set<int> tops;
            for (QWidget* widget : widgets) {
                const QRect box = widget->geometry();
                EXPECT_GE(box.left(), 0);
                EXPECT_LE(box.right(), row->width() - 1);
                tops.insert(box.top());
            }
            const QRect first = widgets.front()->geometry();
            if (rightToLeft) {
                EXPECT_EQ(first.right(), row->width() - 1) << "the first sits at the right in Arabic";
            } else {
                EXPECT_EQ(first.left(), 0);
            }
            return tops.size();
        };
        const QList<QWidget*>& quick = screen->quickActions();
        EXPECT_GT(linesOf(quick, tiles), 1u);
        // Reading order holds across the lines: a later tile is never on an earlier line.
        for (int i = 1; i < quick.size(); ++i) EXPECT_GE(quick[i]->geometry().top(), quick[i - 1]->geometry().top());

        QList<QWidget*> figureCards;
        for (QWidget* child : cards->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) figureCards << child;
        }
        ASSERT_EQ(figureCards.size(), 4);
        for (QWidget* card : figureCards) EXPECT_EQ(card->width(), 220);
        EXPECT_GT(linesOf(figureCards, cards), 1u);
        // The whole screen fits the width: nothing is pushed out sideways.
        auto* scroll = screen->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        shoot(shot);
    }
}

TEST_F(DashboardScreenTest, TheFeedShowsEveryKindOfInsightInTheRulesOrder) {
    // Books as posting leaves them: every voucher balances and moves the running balance of each
    // ledger it touches, so the dashboard's own figures agree with each other beside the feed.
    const QDateTime now = window_.now_;
    const std::int64_t capital = ledger("Capital", "Equity");
    const std::int64_t supplies = ledger("Supplies", "Expenses");
    const auto move = [&](std::int64_t ledgerId, std::int64_t amount) {
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + ? WHERE id = ?"),
                             {amount, ledgerId});
    };
    const auto voucherAt = [&](VoucherType type, const QDateTime& date, const QString& number) {
        return db().vouchers().insert(VouchersCompanion::insert(type, number, date, VoucherStatus::posted));
    };
    const auto entry = [&](std::int64_t voucherId, std::int64_t ledgerId, std::int64_t amount) {
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, ledgerId, amount, currency_));
        move(ledgerId, amount);
    };
    const auto at = [&](std::int64_t debit, std::int64_t credit, double daysAgo, std::int64_t amount, const QString& number) {
        const std::int64_t id = voucherAt(VoucherType::journal, now.addMSecs(-qint64(daysAgo * 86'400'000)), number);
        entry(id, debit, amount);
        entry(id, credit, -amount);
    };
    // A bank funded before the 90 days the rules look at, then burning 100.00 a day with 3,000.00 left.
    auto bankGroup = LedgerGroupsCompanion::insert(QStringLiteral("Banks"), LedgerNature::asset);
    bankGroup.isCashOrBank = true;
    const std::int64_t bank = db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Al Rajhi"), db().ledgerGroups().insert(bankGroup), currency_));
    at(bank, capital, 120, 1200000, QStringLiteral("BK-0"));
    for (const double ago : {80.0, 45.0, 3.0}) at(supplies, bank, ago, 300000, QStringLiteral("BK-%1").arg(ago));
    // Rent far above its habit this week, and equipment paid for twice in two days.
    for (int i = 0; i < 5; ++i) at(rent_, cash_, 60 - i, i % 2 ? 2000 : 1000, QStringLiteral("R-%1").arg(i));
    at(rent_, capital, 1, 90000, QStringLiteral("R-9"));
    at(equipment_, capital, 3, 70000, QStringLiteral("F-1"));
    at(equipment_, capital, 2, 70000, QStringLiteral("F-2"));
    // A customer owing 1,234.56 since the year opened, brought in against capital.
    const std::int64_t noor = debtor("Noor Trading", 0);
    for (const auto& [ledgerId, amount] : {std::pair{noor, std::int64_t{123456}}, std::pair{capital, std::int64_t{-123456}}}) {
        db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = ?, current_balance_minor = current_balance_minor + ? WHERE id = ?"),
                             {amount, amount, ledgerId});
    }
    // Widgets bought before the window and running out at 2 a day, gadgets below their reorder level.
    const std::int64_t unit = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
    const std::int64_t store = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    const std::int64_t widget = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
    const std::int64_t gadget = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Gadget"), unit));
    const std::int64_t bought = voucherAt(VoucherType::purchase, now.addDays(-100), QStringLiteral("P-1"));
    entry(bought, supplies, 20000);
    entry(bought, capital, -20000);
    db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(bought, widget, store, 200, 100, 20000));
    const std::int64_t issue = voucherAt(VoucherType::sales, now.addDays(-60), QStringLiteral("S-9"));
    entry(issue, cash_, 27000);
    entry(issue, sales_, -27000);
    db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(issue, widget, store, -180, 150, 27000));
    db().customStatement(QStringLiteral("UPDATE stock_items SET current_qty_minor = 20 WHERE id = ?"), {widget});
    db().customStatement(QStringLiteral("UPDATE stock_items SET current_qty_minor = 0, reorder_level_minor = 5 WHERE id = ?"), {gadget});
    // A posting made over the duplicate warning yesterday.
    AuditComplianceRepository(db(), [now] { return now.addDays(-1); })
        .logAction(QStringLiteral("duplicate_warning_overridden"), Json::object(), 77, QStringLiteral("voucher"), owner_);

    auto* screen = open<DashboardScreen>();
    EXPECT_EQ(screen->insightTexts(),
              QStringList({"Cash flow warning: Al Rajhi | At the last 90 days' average burn rate, Al Rajhi is projected to go negative around 2025-07-15.",
                           "Unusual amount on Rent | Voucher R-9 posted 900, more than three standard deviations above this ledger's recent "
                           "average of 14.",
                           "Possible overdue: Noor Trading | A balance of 1235 has been outstanding since opening.",
                           "Possible duplicate on Equipment | Vouchers F-1 and F-2 both post 700 to Equipment within 48 hours.",
                           "Running low: Widget | At the last 90 days' average consumption, Widget is projected to run out around 2025-06-25 "
                           "(20 on hand).",
                           "At or below reorder level: Gadget | 0 on hand, at or below the reorder level of 5 you set for this item.",
                           "Duplicate warning overridden — voucher #77 | Operator #" + QString::number(owner_) + " on 2025-06-14."}));
    ASSERT_NE(screen->findChild<QWidget*>("severity-critical"), nullptr);
    // The figures beside the feed agree: the balance sheet balances and the profit is the books'.
    const BalanceSheetResult sheet = scope().reports().balanceSheet();
    EXPECT_EQ(sheet.totalAssetsMinor, sheet.totalLiabilitiesAndEquityMinor);
    EXPECT_EQ(screen->snapshotTexts().value(0).section(QStringLiteral(" | "), 1, 1), screen->snapshotTexts().value(1).section(QStringLiteral(" | "), 1, 1));
    // Sales of 270.00 less rent of 970.00 and supplies of 9,200.00, with the 20 widgets left at 1.00
    // each as closing stock.
    EXPECT_EQ(screen->snapshotTexts().value(2).section(QStringLiteral(" | "), 1, 1), money(27000 - 97000 - 920000 + 2000));
    // Each insight's severity mark stands level with the first line of its title, drawn at the size
    // of the program's other marks, wherever the title wraps.
    const auto expectMarksLevel = [](DashboardScreen* shown, const QString& name) {
        QTest::qWait(20);
        const QImage picture = shown->window()->grab().toImage();
        int checked = 0;
        for (QWidget* row : shown->findChildren<QWidget*>(QStringLiteral("insightRow"))) {
            if (!row->isVisible() || row->visibleRegion().boundingRect() != row->rect()) continue;
            const QLabel* title = nullptr;
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                if (label->wordWrap() && (!title || label->y() < title->y())) title = label;
            }
            ASSERT_NE(title, nullptr) << name.toStdString();
            EXPECT_TRUE(markLevelWithFirstLine(picture, title)) << name.toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0) << name.toStdString() << ": no insight in sight";
    };
    // The feed runs below the fold: a second picture shows its end.
    const auto shootBoth = [&](DashboardScreen* shown, const QString& name) {
        // Each card keeps its inner margin on its trailing side: its sentences wrap before its border.
        const bool rightToLeft = shown->layoutDirection() == Qt::RightToLeft;
        const QList<QWidget*> rows = shown->findChildren<QWidget*>(QStringLiteral("insightRow"));
        ASSERT_FALSE(rows.isEmpty());
        // Laid out: a card spans the insights column, far wider than a widget's first 100 px.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(rows.begin(), rows.end(), [](QWidget* row) { return row->width() > 200; }); }, 5000));
        for (const QWidget* row : rows) {
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                if (!label->wordWrap()) continue;
                const int trailing = rightToLeft ? label->x() : row->width() - label->geometry().right() - 1;
                EXPECT_GE(trailing, 8) << name.toStdString() << ": " << label->text().toStdString();
            }
        }
        expectMarksLevel(shown, name);
        shoot(name);
        auto* scroll = shown->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        expectMarksLevel(shown, name + QStringLiteral("_end"));
        shoot(name + QStringLiteral("_end"));
    };
    shootBoth(screen, QStringLiteral("dashboard_every_insight_en_light"));
    screen = open<DashboardScreen>(true, true);
    EXPECT_EQ(screen->insightTexts().size(), 7);
    // The month's change of cash (3,000.00 paid out of the bank three days ago) reads in Arabic
    // order as the label draws it: the arrow first, on the right, then the amount, then the words.
    {
        const QList<QLabel*> tags = screen->findChildren<QLabel*>(QStringLiteral("deltaTag"));
        const auto change = std::find_if(tags.begin(), tags.end(), [](const QLabel* tag) { return tag->text().contains(QStringLiteral("هذا الشهر")); });
        ASSERT_NE(change, tags.end());
        const QString line = (*change)->text();
        const QString amount = QStringLiteral("3,000.00");
        ASSERT_TRUE(line.contains(amount)) << line.toStdString();
        EXPECT_TRUE(standsLeftOf(line, QStringLiteral("هذا الشهر"), amount, (*change)->font())) << line.toStdString();
        EXPECT_TRUE(standsLeftOf(line, amount, QStringLiteral("▼"), (*change)->font())) << line.toStdString();
    }
    EXPECT_EQ(screen->insightTexts().value(0).section(QStringLiteral(" | "), 0, 0), "تحذير تدفق نقدي: \u2066Al Rajhi\u2069");
    // Inside the right-to-left sentences the dates still read year, month, day on screen.
    for (const QString& date : {QStringLiteral("2025-07-15"), QStringLiteral("2025-06-25"), QStringLiteral("2025-06-14")}) {
        const QLabel* detail = nullptr;
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text().contains(date)) detail = label;
        }
        ASSERT_NE(detail, nullptr) << date.toStdString();
        EXPECT_EQ(readsLeftToRightInRtl(detail->text(), date, detail->font()), true) << detail->text().toStdString();
    }
    shootBoth(screen, QStringLiteral("dashboard_every_insight_ar_dark"));
    shootBoth(open<DashboardScreen>(true, false), QStringLiteral("dashboard_every_insight_ar_light"));
    shootBoth(open<DashboardScreen>(false, true), QStringLiteral("dashboard_every_insight_en_dark"));
}
