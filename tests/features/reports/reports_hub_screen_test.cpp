/*
 * Drives the reports hub from the keyboard in a signed-in application window and checks the stack
 * of frames it keeps: the menu is depth 1, opening a report or drilling into a row adds a frame,
 * and Escape or the back button takes one off. Keys go to whatever holds the focus, so the tests
 * wait for focus or loaded rows before pressing Return on something that arrives late. Search
 * text, language and theme are reached through context() rather than the hub, and the hub is
 * expected to follow them. The last test needs no application window: it places a hub alone in a
 * host widget and resizes it.
 */
#include "features/reports/presentation/reports_hub_screen.h"

#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/widgets/keyboard_row.h"
#include "data/providers/operator_session_controller.h"
#include "features/reports/presentation/report_hub_search_query.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/ledger_voucher_list_view.h"
#include "features/reports/presentation/trial_balance_view.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "report_views_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must stand in the
// namespace of QString. These macros open that namespace when Qt is built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The whole window, signed in, with the reports tab opened from the keyboard.
class ReportsHubTest : public ReportViewsFixture {
protected:
    // Gets from a started window to a focused hub in fixed steps: shell shown, focus inside the
    // shell, Ctrl+Alt+R, hub visible, focus inside the hub. The shortcut is pressed only after the
    // wait for focus, since a key sent earlier could miss the shell. The checks are EXPECT because
    // ASSERT returns without a value and so cannot be used in a function that returns one.
    ReportsHubScreen* openHub() {
        window_.show();
        auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_NE(shell, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus() || shell->isAncestorOf(QApplication::focusWidget()); }, 10000));
        window_.press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        ReportsHubScreen* hub = nullptr;
        // The lambda assigns hub on each try: findChild gives null until the shell has built the
        // hub, and the pointer found last is the one returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (hub = shell->findChild<ReportsHubScreen*>()) && hub->isVisible(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hub->hasFocus() || hub->isAncestorOf(QApplication::focusWidget()); }, 10000));
        return hub;
    }
    // Tabs forward until the named tile, card or row holds the focus.
    void tabTo(const QString& name) {
        // The focus is tested before each press, so a widget already focused gets no Tab. The
        // limit of 80 ends the loop when no widget of that name is reachable, and the asserts
        // below then report where the focus stopped.
        for (int i = 0; i < 80 && (!QApplication::focusWidget() || QApplication::focusWidget()->objectName() != name); ++i) {
            window_.press(Qt::Key_Tab);
        }
        ASSERT_TRUE(QApplication::focusWidget());
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    QString activeTabType() {
        const WorkspaceTab* tab = context().workspace().state().activeTab();
        return tab ? workspaceTabTypeName(tab->type) : QString();
    }
    void shootWindow(const QString& name) { window_.shoot(name); }
    // The hub's header names the open frame; the report under it names itself nowhere else and
    // shows no date of its own above its figures.
    void expectTitledOnceByTheHub(ReportsHubScreen* hub, const QString& title) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_EQ(hub->frameTitle(), title);
        // Labels released with deleteLater stay children of the hub until this event is handled;
        // without it a title on its way out could be counted as a second one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto shown = [hub](const QLabel* label) { return label->isVisibleTo(hub->window()); };
        // Removes the invisible direction marks and isolates (U+200E, U+200F, U+2066 to U+2069)
        // that a label may carry around its text, so that it compares equal to the plain title.
        const auto read = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069\u200e\u200f]"))); };
        std::vector<const QLabel*> naming;
        for (const QLabel* label : hub->findChildren<QLabel*>()) {
            if (shown(label) && read(label->text()) == title) naming.push_back(label);
        }
        // Must be an ASSERT: front() on the next line needs a label to be there.
        ASSERT_EQ(naming.size(), 1u) << "the title is shown " << naming.size() << " times";
        EXPECT_EQ(naming.front()->objectName(), "frameTitle");
        // Only the top frame's body is searched here, whereas the title was counted over the whole
        // hub, header included.
        for (const QLabel* label : hub->topBody()->findChildren<QLabel*>()) {
            if (!shown(label)) continue;
            EXPECT_FALSE(label->text().contains(QStringLiteral("As of")) || label->text().contains(QStringLiteral("كما في")))
                << label->text().toStdString();
        }
    }
};

}  // namespace

TEST_F(ReportsHubTest, OpensAStatementDrillsDownAndComesBackWithEscape) {
    postSmallBook();
    ReportsHubScreen* hub = openHub();
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_FALSE(hub->backButton()->isVisible());
    EXPECT_EQ(hub->menuState().quick, QStringList({"Trial Balance", "Profit & Loss", "Balance Sheet", "Day Book"}));
    // Stops the test unless there are four sections, since indexes 0 and 3 are read below.
    ASSERT_EQ(hub->menuState().sections.size(), 4u);
    EXPECT_EQ(hub->menuState().sections[0].title, "FINANCIAL STATEMENTS");
    EXPECT_EQ(hub->menuState().sections[0].cards,
              QStringList({"Trial Balance", "Profit & Loss", "Balance Sheet", "Consolidated summary", "Day Book"}));
    EXPECT_EQ(hub->menuState().sections[3].cards, QStringList({"e-Invoicing (ZATCA)", "VAT Return"}));
    shootWindow(QStringLiteral("reports_hub_en_light"));

    // Escape at the menu is taken by the hub and changes nothing.
    window_.press(Qt::Key_Escape);
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_EQ(activeTabType(), "reports");

    tabTo(QStringLiteral("quick-trialBalance"));
    window_.press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 2);
    EXPECT_EQ(hub->frameTitle(), "Trial Balance");
    EXPECT_TRUE(hub->backButton()->isVisible());
    auto* tb = qobject_cast<TrialBalanceView*>(hub->topBody());
    ASSERT_NE(tb, nullptr);
    // Loaded figures are not enough: the Return pressed further down acts on the focused row, so
    // the wait also requires that a KeyboardRow has taken the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tb->isLoaded() && qobject_cast<KeyboardRow*>(QApplication::focusWidget()); }, 10000));
    // The small book credits Capital once with 100000 minor units, so its debit column is zero and
    // its credit column holds 1,000.00.
    EXPECT_EQ(tb->rowTexts().value(0), "Capital | Equity | " + money(0) + " | " + money(100000));
    expectTitledOnceByTheHub(hub, QStringLiteral("Trial Balance"));
    shootWindow(QStringLiteral("reports_hub_trial_balance_en_light"));

    // Enter on the focused first row opens that ledger's postings in a frame of its own.
    window_.press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 3);
    EXPECT_EQ(hub->frameTitle(), "Capital — Vouchers");
    // Enter on the ledger's first posting opens its voucher above it.
    auto* postings = qobject_cast<LedgerVoucherListView*>(hub->topBody());
    ASSERT_NE(postings, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return postings->list()->rowCount() > 0 && postings->list()->focusedIndex() == 0; }, 10000));
    expectTitledOnceByTheHub(hub, QStringLiteral("Capital — Vouchers"));
    window_.press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 4);
    EXPECT_EQ(hub->frameTitle(), "Voucher");
    auto* detail = qobject_cast<VoucherDetailView*>(hub->topBody());
    ASSERT_NE(detail, nullptr);
    // The expected id is read from the database instead of being assumed. The small book touches
    // Capital in its first voucher only, so the lowest id is the one behind the first posting.
    EXPECT_EQ(detail->voucherId(),
              scope().database().customSelect(QStringLiteral("SELECT MIN(voucher_id) FROM voucher_entries e JOIN ledgers l ON l.id = e.ledger_id "
                                               "WHERE l.name = 'Capital'"))
                  .front()
                  .at(0)
                  .integer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isLoaded(); }, 10000));
    shootWindow(QStringLiteral("reports_hub_voucher_en_light"));
    // Drilling leaves the recently viewed list alone.
    EXPECT_EQ(hub->recentIds(), QStringList({"trialBalance"}));

    // Three presses go from depth 4 to 3, 2 and 1; the fourth, at the menu, must leave both the
    // depth and the active tab alone.
    window_.press(Qt::Key_Escape);
    EXPECT_EQ(hub->frameTitle(), "Capital — Vouchers");
    window_.press(Qt::Key_Escape);
    EXPECT_EQ(hub->frameTitle(), "Trial Balance");
    EXPECT_EQ(hub->topBody(), tb) << "the statement under the drill frames is the same view";
    window_.press(Qt::Key_Escape);
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_FALSE(hub->backButton()->isVisible());
    window_.press(Qt::Key_Escape);
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_EQ(activeTabType(), "reports");

    // The back button returns one frame too.
    hub->openReport(QStringLiteral("balanceSheet"));
    QTest::mouseClick(hub->backButton(), Qt::LeftButton);
    EXPECT_EQ(hub->depth(), 1);
}

TEST_F(ReportsHubTest, RemembersFiveReportsAndSearchesByTitle) {
    ReportsHubScreen* hub = openHub();
    // Six reports are opened for a list that holds five, so the first, trialBalance, must drop out
    // and the rest stand newest first.
    for (const char* id : {"trialBalance", "profitAndLoss", "balanceSheet", "dayBook", "cashBankSummary", "ratioAnalysis"}) {
        hub->openReport(QString::fromLatin1(id));
        window_.press(Qt::Key_Escape);
    }
    EXPECT_EQ(hub->recentIds(), QStringList({"ratioAnalysis", "cashBankSummary", "dayBook", "balanceSheet", "profitAndLoss"}));
    // Reopening a recent report from its row moves it to the front, once.
    tabTo(QStringLiteral("recent-dayBook"));
    window_.press(Qt::Key_Return);
    EXPECT_EQ(hub->frameTitle(), "Day Book");
    window_.press(Qt::Key_Escape);
    // dayBook moves from third place to first, the two before it shift down by one, and the length
    // stays five because nothing is listed twice.
    EXPECT_EQ(hub->recentIds(), QStringList({"dayBook", "ratioAnalysis", "cashBankSummary", "balanceSheet", "profitAndLoss"}));
    shootWindow(QStringLiteral("reports_hub_recents_en_light"));

    // The e-invoicing card opens its own tab and is remembered; the hub's stack stays as it was.
    tabTo(QStringLiteral("card-zatca"));
    window_.press(Qt::Key_Return);
    EXPECT_EQ(activeTabType(), "zatcaInvoicing");
    EXPECT_EQ(hub->recentIds().value(0), "zatca");
    EXPECT_EQ(hub->depth(), 1);
    // The same shortcut leads back from the other tab. The wait uses the pointer obtained at the
    // start, so the hub has to be the same object, not a new one.
    window_.press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->isVisible(); }, 5000));

    // Search is by title only, trimmed and in any letter case.
    ReportHubSearchQuery& query = context().reportHubSearch();
    query.setText(QStringLiteral(" BAL "));
    // Trimmed and compared without case, " BAL " is found in both "Trial Balance" and "Balance
    // Sheet". Sections left without a matching card disappear, which takes the four down to one.
    EXPECT_EQ(hub->menuState().quick, QStringList({"Trial Balance", "Balance Sheet"}));
    ASSERT_EQ(hub->menuState().sections.size(), 1u);
    EXPECT_EQ(hub->menuState().sections[0].cards, QStringList({"Trial Balance", "Balance Sheet"}));
    query.setText(QStringLiteral("zatca"));
    // Quick tiles and section cards are filtered separately: no quick tile matches here while one
    // card still does.
    EXPECT_TRUE(hub->menuState().quick.isEmpty());
    ASSERT_EQ(hub->menuState().sections.size(), 1u);
    EXPECT_EQ(hub->menuState().sections[0].title, "STATUTORY — SAUDI");
    EXPECT_EQ(hub->menuState().sections[0].cards, QStringList({"e-Invoicing (ZATCA)"}));
    query.setText(QStringLiteral("xyz"));
    EXPECT_TRUE(hub->menuState().sections.empty());
    EXPECT_EQ(hub->menuState().noMatch, "No report name contains \"xyz\".");
    shootWindow(QStringLiteral("reports_hub_no_match_en_light"));

    // Typed in the top bar while a voucher frame is open: back to the filtered menu at once;
    // clearing the search does not bring the frames back.
    query.setText(QString());
    hub->openReport(QStringLiteral("trialBalance"));
    // This test posts no vouchers; the id only serves to put a voucher frame on the stack for the
    // search to close.
    hub->drillToVoucher(1);
    // Looked up from the window, not from the hub, because the field belongs to the top bar.
    auto* field = window_.window().findChild<QLineEdit*>(QStringLiteral("reportHubSearch"));
    ASSERT_NE(field, nullptr);
    typeInto(field, QStringLiteral("day"));
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_EQ(hub->menuState().quick, QStringList({"Day Book"}));
    field->clear();
    EXPECT_EQ(hub->depth(), 1);
    EXPECT_EQ(hub->menuState().quick.size(), 4);

    // In Arabic the Arabic titles are matched, and the no-match line quotes with « ».
    context().locale().toggle();
    // toggle() flips whatever is set, so it is called only when the mode is not dark already.
    if (context().themeMode().mode() != ThemeMode::dark) context().themeMode().toggle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->layoutDirection() == Qt::RightToLeft; }, 5000));
    query.setText(QStringLiteral("الميزانية"));
    // The query is part of the balance sheet's Arabic title but not of the trial balance's, "ميزان
    // المراجعة", so a single tile remains.
    EXPECT_EQ(hub->menuState().quick, QStringList({"الميزانية العمومية"}));
    query.setText(QStringLiteral("zatca"));
    // The same word found a card in English; no match here shows that only titles in the current
    // language are searched.
    EXPECT_EQ(hub->menuState().noMatch, "لا يوجد تقرير يحتوي اسمه على «zatca».");
    query.setText(QString());
    QTest::qWait(100);
    shootWindow(QStringLiteral("reports_hub_ar_dark"));
    hub->openReport(QStringLiteral("trialBalance"));
    window_.press(Qt::Key_Return);
    EXPECT_EQ(hub->depth(), 2) << "no ledger rows in empty books";
    auto* arabicTb = qobject_cast<TrialBalanceView*>(hub->topBody());
    ASSERT_NE(arabicTb, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabicTb->isLoaded(); }, 10000));
    expectTitledOnceByTheHub(hub, QStringLiteral("ميزان المراجعة"));
    shootWindow(QStringLiteral("reports_hub_trial_balance_ar_dark"));
}

TEST_F(ReportsHubTest, TheSideColumnMovesBelowTheSectionsUnder760Pixels) {
    QVBoxLayout* layout = prepareHost(false, false);
    auto* hub = new ReportsHubScreen(context(), scope(), host_.get());
    layout->addWidget(hub);
    showHost();
    const int margins = 48;
    // The host is made wider than the limit by the margins so that the hub itself gets exactly
    // kWideLayout. With a limit of 760 the host is 808 wide, then 807, which leaves the hub 760
    // and 759: the limit itself still counts as wide, one pixel less does not.
    host_->resize(ReportsHubScreen::kWideLayout + margins, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->menuState().sideBeside; }, 5000));
    host_->resize(ReportsHubScreen::kWideLayout - 1 + margins, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->menuState().sideBeside; }, 5000));
    shoot(QStringLiteral("reports_hub_narrow_en_light"));
    // prepareHost sets up the host anew, so the layout and the hub are created again, and
    // host_.get() is read only after the call to give the new hub its parent.
    layout = prepareHost(true, true);
    hub = new ReportsHubScreen(context(), scope(), host_.get());
    layout->addWidget(hub);
    showHost();
    host_->resize(ReportsHubScreen::kWideLayout - 1 + margins, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->menuState().sideBeside; }, 5000));
    shoot(QStringLiteral("reports_hub_narrow_ar_dark"));
}
