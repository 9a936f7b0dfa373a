#include "core/localization/accounting_labels.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_theme.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/elided_label.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/providers/pending_voucher_narration_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/data_import/presentation/data_import_screen.h"
#include "features/help/presentation/help_screen.h"
#include "features/help/presentation/help_topics.h"
#include "features/integrity/presentation/data_integrity_audit_screen.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/closed_year_banner.h"
#include "features/shell/presentation/command_palette/command_palette.h"
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/gateway_sidebar.h"
#include "features/shell/presentation/nav_bars.h"
#include "features/shell/presentation/placeholder_screen.h"
#include "features/shell/presentation/top_status_bar.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/shell/presentation/workspace_content_view.h"
#include "features/shell/presentation/workspace_tab_strip.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/event_watch.h"
#include "support/screen_walker.h"
#include "support/test_app_window.h"
#include "support/visual_order.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Whether a chevron drawn in `image` points to the left: its tip is the ink of its middle row, which
// lies further out than the ink of its top and bottom rows. Ink is what differs from the ground.
bool drawnPointingLeft(const QImage& image) {
    const int ground = qGray(image.pixel(0, 0));
    // Each inked row's centre, weighted by how far its pixels stand from the ground.
    std::vector<std::pair<double, double>> rows;
    double heaviest = 0;
    for (int y = 0; y < image.height(); ++y) {
        double sum = 0, weight = 0;
        for (int x = 0; x < image.width(); ++x) {
            const double ink = std::abs(qGray(image.pixel(x, y)) - ground);
            sum += ink * x, weight += ink;
        }
        if (weight > 0) rows.emplace_back(sum / weight, weight);
        heaviest = std::max(heaviest, weight);
    }
    std::erase_if(rows, [&](const auto& row) { return row.second < heaviest / 4; });
    if (rows.size() < 3) return false;
    return rows[rows.size() / 2].first < (rows.front().first + rows.back().first) / 2 - 0.5;
}

// Whether `header` is drawn whole: nothing of it is cut off by the edges of what holds it.
::testing::AssertionResult shownWhole(const QWidget* header) {
    if (!header) return ::testing::AssertionFailure() << "no header";
    const QString label = header->findChild<QLabel*>() ? header->findChild<QLabel*>()->text() : QString();
    if (!header->isVisible()) return ::testing::AssertionFailure() << label.toStdString() << " is hidden";
    const QRect seen = header->visibleRegion().boundingRect();
    if (seen == header->rect()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label.toStdString() << " shows " << seen.width() << " of its " << header->width()
                                         << " px";
}

// A signed-in shell over a new company with one operator of each role.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(QMap<QString, QString> stored) {
        run_ = std::make_unique<TestAppWindow>(std::move(stored));
        run_->show();
        run_->context().uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        run_->openCompany(QStringLiteral("Acme Trading"));
        OperatorRepository& operators = scope().operators();
        ids_[OperatorRole::owner] = operators.createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
        // Only a signed-in owner adds operators.
        run_->context().operatorSession().signIn(ids_[OperatorRole::owner]);
        for (auto [role, name] : {std::pair{OperatorRole::viewer, "Vera"}, std::pair{OperatorRole::accountant, "Adel"},
                                  std::pair{OperatorRole::manager, "Mona"}}) {
            ids_[role] = operators.addOperator(ids_[OperatorRole::owner], QString::fromLatin1(name), QStringLiteral("1357"), role);
        }
        run_->context().operatorSession().clear();
    }

    CompanyScope& scope() { return *run_->context().activeCompany().scope(); }
    WorkspaceController& workspace() { return run_->context().workspace(); }

    AppShell* signInAs(OperatorRole role) {
        run_->context().operatorSession().signIn(ids_[role]);
        auto* shell = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == role; }, 10000));
        // The keys reach the shell: it has the focus, or the open voucher's first field has.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus() || shell->isAncestorOf(QApplication::focusWidget()); }));
        return shell;
    }

    QStringList tabTypes() {
        QStringList names;
        for (const WorkspaceTab& t : workspace().state().tabs) names << workspaceTabTypeName(t.type);
        return names;
    }
    QString activeType() {
        const WorkspaceTab* tab = workspace().state().activeTab();
        return tab ? workspaceTabTypeName(tab->type) : QStringLiteral("none");
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { run_->press(key, modifiers); }

    CommandPalette* openPalette(AppShell* shell) {
        press(Qt::Key_K, Qt::ControlModifier);
        CommandPalette* palette = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            palette = shell->findChild<CommandPalette*>();
            return palette && palette->isVisible() && palette->searchField()->hasFocus();
        }));
        return palette;
    }
    QStringList registeredIds() {
        QStringList ids;
        for (const PaletteCommand& c : run_->context().commandRegistry().commands()) ids << c.id;
        return ids;
    }

    std::unique_ptr<TestAppWindow> run_;
    std::map<OperatorRole, std::int64_t> ids_;
};

const QString kRefusal = QStringLiteral("Your role does not allow you to open this screen. Ask a manager or an owner.");

}  // namespace

TEST_F(ShellTest, AnOwnerOpensCyclesAndClosesTabsFromTheKeyboard) {
    AppShell* shell = signInAs(OperatorRole::owner);
    EXPECT_EQ(shell->tabStrip()->headerTexts(), QStringList{"Workspace"});
    EXPECT_TRUE(shell->contentView()->showsEmptyText());
    EXPECT_EQ(shell->contentView()->emptyText(), "No tabs open yet — press Ctrl+K");
    EXPECT_EQ(shell->functionKeyBar()->hints().size(), 3u) << "with no tab only Ctrl+K, Ctrl+Shift+X and Click";

    press(Qt::Key_F5);
    press(Qt::Key_F5);
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(tabTypes(), (QStringList{"payment", "payment", "ledgerList"}));
    EXPECT_EQ(activeType(), "ledgerList");
    EXPECT_EQ(shell->tabStrip()->headerTexts(), (QStringList{"Payment", "Payment", "Ledgers"}));
    // A master-data tab brings the icon rail and the breadcrumb.
    EXPECT_EQ(shell->navModel(), NavModel::mastersRail);
    EXPECT_TRUE(shell->mastersRail()->isVisible());
    EXPECT_EQ(shell->sidebar(), nullptr);
    EXPECT_EQ(shell->mastersRail()->activeLabel(), "Ledgers");
    EXPECT_TRUE(shell->statusBar()->leftText().startsWith("Kelvaro | Ledgers | Acme Trading"));
    ASSERT_EQ(shell->functionKeyBar()->hints().size(), 5u);
    EXPECT_EQ(shell->functionKeyBar()->hints()[1].keyText, "Alt+G");

    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace().state().activeId, workspace().state().tabs[1].id) << "back to the second payment";
    EXPECT_TRUE(shell->sidebar() && shell->sidebar()->isVisible());
    EXPECT_EQ(shell->functionKeyBar()->hints()[0].label, "Post");
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(tabTypes(), (QStringList{"payment", "ledgerList"}));
    EXPECT_EQ(activeType(), "ledgerList") << "the last tab becomes active";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); })) << "the focus comes back to the shell";

    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(activeType(), "payment") << "forward from the last wraps to the first";
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(activeType(), "ledgerList");
    press(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(tabTypes().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    press(Qt::Key_F4);
    EXPECT_EQ(tabTypes(), QStringList{"contra"}) << "F4 works at once after the last tab closed";

    // Owners reach operator management through its key; the screen is a tab like any other.
    press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(activeType(), "manageOperators");
    EXPECT_NE(qobject_cast<ManageOperatorsScreen*>(shell->activeScreen()), nullptr);
}

// A tab opened by a shortcut, a function key, the sidebar or the palette takes the keyboard focus,
// its first field or the screen itself, so that the next key acts on what is shown: from a focused
// sidebar row, Ctrl+Alt+H shows the integrity audit and the Enter after it opens nothing more.
TEST_F(ShellTest, AnOpenedTabTakesTheKeyboardFocusHoweverItWasOpened) {
    AppShell* shell = signInAs(OperatorRole::owner);
    const auto focusRow = [&](const char* label) {
        QWidget* row = shell->sidebar() ? shell->sidebar()->item(QString::fromLatin1(label)) : nullptr;
        ASSERT_NE(row, nullptr) << label;
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->hasFocus(); })) << label;
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* type;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Alt+H from the Report Hub's sidebar row", [&] { focusRow("Report Hub"); press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier); },
         "dataIntegrityAudit"},
        {"Ctrl+Alt+S from the Report Hub's sidebar row", [&] { focusRow("Report Hub"); press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); },
         "companyProfile"},
        {"F5", [&] { press(Qt::Key_F5); }, "payment"},
        {"Enter on a sidebar row", [&] { focusRow("Data Integrity Audit"); press(Qt::Key_Return); }, "dataIntegrityAudit"},
        {"the palette", [&] {
             ASSERT_NE(openPalette(shell), nullptr);
             run_->typeText(QStringLiteral("dashboard"));
             press(Qt::Key_Return);
             // Without a window manager nothing activates the window when the palette closes.
             ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
             run_->window().activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&run_->window()));
         }, "dashboard"},
    };
    for (const Case& c : cases) {
        c.open();
        ASSERT_EQ(activeType(), c.type) << c.what;
        QWidget* screen = shell->activeScreen();
        ASSERT_NE(screen, nullptr) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen || screen->isAncestorOf(QApplication::focusWidget()); }))
            << c.what << ": the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        const QStringList opened = tabTypes();
        press(Qt::Key_Return);
        EXPECT_EQ(tabTypes(), opened) << c.what << ": the Enter after it opened another tab";
        EXPECT_EQ(activeType(), c.type) << c.what;
        press(Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabTypes().isEmpty() && shell->hasFocus(); })) << c.what;
    }
}

// The rail is left alone while a sidebar tab hides it; it must still mark the master-data tab it
// comes back for, a different one or the one it last showed.
TEST_F(ShellTest, TheRailMarksTheMasterDataTabItComesBackFor) {
    AppShell* shell = signInAs(OperatorRole::owner);
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(shell->mastersRail()->activeLabel(), "Ledgers");
    press(Qt::Key_F5);
    ASSERT_FALSE(shell->mastersRail()->isVisible()) << "a voucher tab shows the sidebar";

    press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(activeType(), "inventory");
    EXPECT_TRUE(shell->mastersRail()->isVisible());
    EXPECT_EQ(shell->mastersRail()->activeLabel(), "Stock Items");

    press(Qt::Key_F1);
    ASSERT_FALSE(shell->mastersRail()->isVisible()) << "the help tab shows the sidebar";
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(activeType(), "ledgerList") << "forward from the last wraps to the first";
    EXPECT_TRUE(shell->mastersRail()->isVisible());
    EXPECT_EQ(shell->mastersRail()->activeLabel(), "Ledgers");
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(activeType(), "inventory");
    EXPECT_EQ(shell->mastersRail()->activeLabel(), "Stock Items") << "the rail last marked Ledgers";
}

// F1 opens the help tab the window made ready while no help tab was open: hidden until then, in
// the language switched to meanwhile, and shown as a new one would be. A second help tab is built
// when asked for; another is made ready only once no help tab is open.
TEST_F(ShellTest, F1OpensTheHelpTabMadeReadyWhileNoneWasOpen) {
    AppShell* shell = signInAs(OperatorRole::owner);
    const auto helpScreens = [&] { return shell->findChildren<HelpScreen*>(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpScreens().size() == 1; })) << "one help tab is made ready";
    HelpScreen* ready = helpScreens().front();
    EXPECT_FALSE(ready->isVisible());
    EXPECT_EQ(ready->window(), &run_->window());
    QTest::qWait(50);
    EXPECT_EQ(helpScreens().size(), 1) << "only one";

    press(Qt::Key_G);
    press(Qt::Key_L);
    ASSERT_EQ(run_->context().locale().locale().language(), QLocale::Arabic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    press(Qt::Key_F1);
    EXPECT_EQ(activeType(), "help");
    ASSERT_EQ(shell->activeScreen(), ready) << "the tab made ready is the one opened";
    EXPECT_TRUE(ready->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ready->searchField()->hasFocus(); })) << "ready for typing";
    QStringList titles;
    for (const HelpTopic& topic : helpTopics(AppLanguage::arabic)) titles << topic.title;
    EXPECT_EQ(ready->listedTitles(), titles) << "in the language switched to after it was made";
    EXPECT_EQ(ready->shownTitle(), titles.front());
    EXPECT_EQ(ready->searchField()->placeholderText(), QStringLiteral("ابحث في المواضيع…"));

    press(Qt::Key_F1);
    auto* second = qobject_cast<HelpScreen*>(shell->activeScreen());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, ready) << "a second help tab is built when asked for";
    EXPECT_EQ(second->listedTitles(), titles);
    QTest::qWait(50);
    EXPECT_EQ(helpScreens().size(), 2) << "none is made ready while a help tab is open";

    workspace().closeActiveTab();
    workspace().closeActiveTab();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<HelpScreen*> screens = helpScreens();
        return screens.size() == 1 && screens.front() != ready && screens.front() != second;
    })) << "another is made ready once no help tab is open";
    EXPECT_FALSE(helpScreens().front()->isVisible());
}

TEST_F(ShellTest, TextFieldsKeepTheirTypingButNotTheShellsKeys) {
    AppShell* shell = signInAs(OperatorRole::owner);
    QLineEdit* search = shell->sidebar()->searchField();
    search->setFocus();
    run_->typeText(QStringLiteral("gt"));
    EXPECT_EQ(search->text(), "gt") << "letters typed into a field never form chords";
    EXPECT_TRUE(run_->context().themeMode().mode() == ThemeMode::dark);

    // F5 in a field opens a payment tab; Ctrl+K, which a line edit would take for itself, opens the palette.
    press(Qt::Key_F5);
    EXPECT_EQ(tabTypes(), QStringList{"payment"});
    shell->sidebar()->searchField()->setFocus();
    CommandPalette* palette = openPalette(shell);
    ASSERT_NE(palette, nullptr);
    palette->reject();
    run_->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&run_->window()));

    // A character typed with AltGr (Ctrl+Alt on some keyboards) stays text: no tab opens.
    QPointer<QLineEdit> field = shell->sidebar()->searchField();
    field->clear();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    QTest::sendKeyEvent(QTest::Click, run_->window().windowHandle(), Qt::Key_E, QStringLiteral("€"),
                        Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "€");
    EXPECT_EQ(tabTypes(), QStringList{"payment"});
    // The same keys as a command (no text) open the currencies.
    press(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(activeType(), "currencies");
}

TEST_F(ShellTest, ChordsToggleThemeAndLanguageOnlyOutsideFieldsAndWithin600Ms) {
    AppShell* shell = signInAs(OperatorRole::owner);
    ThemeModeController& theme = run_->context().themeMode();
    const ThemeMode before = theme.mode();
    press(Qt::Key_G);
    run_->now_ = run_->now_.addMSecs(600);
    press(Qt::Key_T);
    EXPECT_NE(theme.mode(), before) << "g t within 600 ms";
    press(Qt::Key_G);
    run_->now_ = run_->now_.addMSecs(601);
    press(Qt::Key_T);
    EXPECT_NE(theme.mode(), before) << "too slow: nothing more";
    // Ctrl or Alt with g never starts a chord; Alt+G opens the palette instead.
    press(Qt::Key_G, Qt::ControlModifier);
    press(Qt::Key_T);
    EXPECT_NE(theme.mode(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    press(Qt::Key_G);
    press(Qt::Key_L);
    EXPECT_EQ(run_->context().locale().locale().language(), QLocale::Arabic);
    EXPECT_EQ(run_->window().layoutDirection(), Qt::RightToLeft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); })) << "the focus is reclaimed after the language changes";
    press(Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->findChild<CommandPalette*>() != nullptr; }));
}

TEST_F(ShellTest, RestrictedKeysFollowTheRoleAndGatesShowTheRoleSentence) {
    // The eight keys tied to a role, in the order below, and what each role may open with them.
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> restricted{
        {Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_U, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_M, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier}};
    const std::map<OperatorRole, QStringList> opened{
        {OperatorRole::viewer, {}},
        {OperatorRole::accountant, {"collections", "supplierIntelligence", "cashForecast", "marginIntelligence"}},
        {OperatorRole::manager,
         {"collections", "supplierIntelligence", "cashForecast", "marginIntelligence", "continuousAudit", "yearEndClosing", "hrPayroll"}},
        {OperatorRole::owner,
         {"collections", "supplierIntelligence", "cashForecast", "marginIntelligence", "continuousAudit", "yearEndClosing",
          "manageOperators", "hrPayroll"}}};
    for (const auto& [role, expected] : opened) {
        AppShell* shell = signInAs(role);
        for (const auto& [key, modifiers] : restricted) press(key, modifiers);
        EXPECT_EQ(tabTypes(), expected) << operatorRoleLabel(AppLanguage::english, role).toStdString();

        // Company Settings is in the map for everyone; the gate answers for the role.
        press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(activeType(), "companyProfile");
        const bool refused = role == OperatorRole::viewer || role == OperatorRole::accountant;
        EXPECT_EQ(shell->refusalText(), refused ? kRefusal : QString());
        EXPECT_EQ(shell->activeScreen() == nullptr, refused);

        // The palette's list follows the role too.
        const QStringList ids = registeredIds();
        EXPECT_EQ(ids.contains("open-continuous-audit"), role == OperatorRole::manager || role == OperatorRole::owner);
        EXPECT_EQ(ids.contains("open-data-import"), role == OperatorRole::manager || role == OperatorRole::owner);
        EXPECT_EQ(ids.contains("open-collections"), role != OperatorRole::viewer);
        EXPECT_TRUE(ids.contains("year-end-closing") && ids.contains("open-hr-payroll"));
        EXPECT_EQ(ids.size(), static_cast<qsizetype>(QSet<QString>(ids.begin(), ids.end()).size()));

        press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        run_->waitFor<QWidget>(KelvaroApp::Page::login);
        while (!workspace().state().tabs.empty()) workspace().closeActiveTab();
    }
}

TEST_F(ShellTest, AGatedScreenGoesWhenTheRoleStopsPassing) {
    AppShell* shell = signInAs(OperatorRole::owner);
    const std::int64_t sara = ids_[OperatorRole::owner];
    scope().operators().addOperator(sara, QStringLiteral("Omar"), QStringLiteral("9753"), OperatorRole::owner);
    press(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(activeType(), "hrPayroll");
    QPointer<QWidget> screen = shell->activeScreen();
    ASSERT_NE(screen, nullptr);
    // With a second owner Sara may step down, and her own screens follow at once.
    scope().operators().updateRole(sara, sara, OperatorRole::viewer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::viewer; }, 10000));
    EXPECT_EQ(shell->refusalText(), kRefusal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); })) << "the screen's state is discarded";
    EXPECT_FALSE(registeredIds().contains("open-data-import")) << "the command list is registered again";
}

TEST_F(ShellTest, AVoucherTabLeftBeforeItSettlesLeavesTheKeyboardWithTheTabInFront) {
    AppShell* shell = signInAs(OperatorRole::owner);
    press(Qt::Key_F5);
    const QString front = *workspace().state().activeId;
    QWidget* frontScreen = shell->activeScreen();
    // The voucher holds the keyboard itself until its first field is shown, which then takes it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return frontScreen->isAncestorOf(QApplication::focusWidget()) && qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }));
    QWidget* typing = QApplication::focusWidget();
    // A second voucher opened and left before the event loop turns again, as on a busy machine
    // when the tabs are switched quickly: its first ledger field must not take the keyboard.
    workspace().openNewTab(QStringLiteral("Payment"), WorkspaceTabType::payment);
    QWidget* left = shell->activeScreen();
    ASSERT_NE(left, frontScreen);
    workspace().setActive(front);
    QTest::qWait(50);
    EXPECT_FALSE(left->isAncestorOf(QApplication::focusWidget())) << "a hidden tab took the keyboard";
    EXPECT_EQ(QApplication::focusWidget(), typing);
}

TEST_F(ShellTest, SwitchingTabsKeepsEachScreenAsItWas) {
    AppShell* shell = signInAs(OperatorRole::owner);
    for (int i = 0; i < 3; ++i) press(Qt::Key_F5);
    const auto ids = workspace().state().tabs;
    // A field typed into on the second tab's screen.
    workspace().setActive(ids[1].id);
    QWidget* second = shell->activeScreen();
    auto* field = new QLineEdit(second);
    second->layout()->addWidget(field);
    field->show();
    // The screen puts the focus in its own first field once shown; then the test's field takes it.
    QTest::qWait(50);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    run_->typeText(QStringLiteral("rent"));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(workspace().state().activeId, ids[2].id);
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shell->activeScreen(), second);
    EXPECT_EQ(field->text(), "rent");
    EXPECT_TRUE(field->hasFocus()) << "the focus comes back to where it was";
    // Closing the first tab leaves the others' screens untouched.
    workspace().closeTab(ids[0].id);
    EXPECT_EQ(shell->contentView()->contentOf(ids[1].id)->screen(), second);
}

TEST_F(ShellTest, At799PixelsTheWindowIsNarrowAndTheDrawerHoldsTheSidebar) {
    AppShell* shell = signInAs(OperatorRole::owner);
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    run_->window().resize(800, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->width() == 800; }));
    EXPECT_FALSE(shell->isNarrow());
    EXPECT_TRUE(shell->mastersRail()->isVisible());
    EXPECT_FALSE(shell->mobileTopBar()->isVisible());
    run_->window().resize(799, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->width() == 799; }));
    EXPECT_TRUE(shell->isNarrow());
    EXPECT_TRUE(shell->mobileTopBar()->isVisible());
    EXPECT_FALSE(shell->mastersRail()->isVisible());
    EXPECT_EQ(shell->sidebar(), nullptr);
    EXPECT_FALSE(shell->statusBar()->isVisible());

    shell->mobileTopBar()->menuButton()->click();
    ASSERT_NE(shell->drawerSidebar(), nullptr);
    QWidget* dashboard = shell->drawerSidebar()->item("Dashboard");
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->isVisible(); }));
    dashboard->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(activeType(), "dashboard");
    EXPECT_NE(shell->drawerSidebar(), nullptr) << "the drawer stays open";
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->drawerSidebar() == nullptr; }));
}

TEST_F(ShellTest, TheSidebarFiltersLabelsAndFollowsTheRole) {
    AppShell* shell = signInAs(OperatorRole::viewer);
    GatewaySidebar* sidebar = shell->sidebar();
    const QList<QStringList> all = sidebar->shownSections();
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all[3], (QStringList{"FINANCIAL INTELLIGENCE", "Financial Command Centre", "Kelvaro Pulse"}));
    EXPECT_FALSE(all[6].contains("Year-End Closing") || all[6].contains("Import from Excel") ||
                 all[6].contains("Manage Operators") || all[6].contains("HR & Payroll"));
    typeInto(sidebar->searchField(), "note");
    EXPECT_EQ(sidebar->shownSections(),
              (QList<QStringList>{{"TRANSACTIONS", "Credit Note", "Debit Note", "Delivery Note", "Receipt Note"}}));
    sidebar->searchField()->clear();
    typeInto(sidebar->searchField(), "ctrl");
    EXPECT_TRUE(sidebar->shownSections().isEmpty()) << "shortcut texts are not searched";
    sidebar->searchField()->clear();
    typeInto(sidebar->searchField(), "   ");
    EXPECT_EQ(sidebar->shownSections().size(), 7);
}

TEST_F(ShellTest, ASidebarNameTooLongForItsRowEndsInAnEllipsisRatherThanMidLetter) {
    AppShell* shell = signInAs(OperatorRole::owner);
    const QList<QWidget*> rows = shell->sidebar()->findChildren<QWidget*>(QStringLiteral("gatewayItem"));
    ASSERT_FALSE(rows.isEmpty());
    // The rows of a sidebar just built are shown, and laid out, on the event loop's next turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.front()->isVisible() && rows.front()->width() < shell->sidebar()->width(); }));
    QTest::qWait(20);
    int elided = 0;
    for (QWidget* row : rows) {
        auto* name = row->findChild<ElidedLabel*>();
        ASSERT_NE(name, nullptr) << row->accessibleName().toStdString();
        const QString shown = name->shownText();
        if (shown == name->text()) continue;
        ++elided;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(name->text().startsWith(shown.chopped(1))) << shown.toStdString();
    }
    // At the window's usual width "Currencies & Exchange Rates" is too long beside its shortcut.
    EXPECT_GT(elided, 0);
}

// The sidebar's list is longer than the window: a row Tab or Shift+Tab brings the focus to from
// outside the list is scrolled into view, from either end.
TEST_F(ShellTest, AFocusedSidebarRowIsScrolledIntoView) {
    AppShell* shell = signInAs(OperatorRole::owner);
    const auto focusedRow = [] { return qobject_cast<KeyboardRow*>(QApplication::focusWidget()); };
    for (const char* look : {"en_light", "ar_dark"}) {
        SCOPED_TRACE(look);
        // The language and the theme of the look, the change done and the focus the shell takes
        // back after it settled.
        const bool arabic = QLatin1String(look) == QLatin1String("ar_dark");
        if ((run_->context().locale().languageCode() == QStringLiteral("ar")) != arabic) run_->context().locale().toggle();
        if ((run_->context().themeMode().mode() == ThemeMode::dark) != arabic) run_->context().themeMode().toggle();
        QTest::qWait(KelvaroApp::kThemeChangeMs + 100);
        GatewaySidebar* sidebar = shell->sidebar();
        auto* list = sidebar->findChild<QScrollArea*>(QStringLiteral("gatewayList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->maximum() > 0; })) << "the list fits the window";

        // Back from the language button below the list, at its top: the last row.
        list->verticalScrollBar()->setValue(0);
        sidebar->findChild<QToolButton*>(QStringLiteral("gatewayLanguage"))->setFocus();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_NE(focusedRow(), nullptr);
        EXPECT_TRUE(ScreenWalker::standsInView(focusedRow())) << focusedRow()->accessibleName().toStdString();
        run_->shoot(QStringLiteral("shell_sidebar_last_row_focused_") + QString::fromLatin1(look));

        // On from the search field above the list, at its foot: the first row.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        sidebar->searchField()->setFocus();
        press(Qt::Key_Tab);
        ASSERT_NE(focusedRow(), nullptr);
        EXPECT_TRUE(ScreenWalker::standsInView(focusedRow())) << focusedRow()->accessibleName().toStdString();
    }
}

TEST_F(ShellTest, ThePaletteRunsTheFirstMatchOrTheQuestion) {
    AppShell* shell = signInAs(OperatorRole::owner);
    CommandPalette* palette = openPalette(shell);
    ASSERT_NE(palette, nullptr);
    run_->typeText(QStringLiteral("PAY"));
    EXPECT_EQ(palette->lineTexts(), (QStringList{"New Payment Voucher", "HR & Payroll"}));
    palette->searchField()->clear();
    run_->typeText(QStringLiteral("return"));
    EXPECT_EQ(palette->lineTexts(), (QStringList{"New Credit Note", "New Debit Note"}));
    palette->searchField()->clear();
    run_->typeText(QStringLiteral("zzz"));
    EXPECT_TRUE(palette->lineTexts().isEmpty());
    press(Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible()) << "Enter on nothing does nothing";

    // A text that names a command and could be a question runs the command.
    palette->searchField()->clear();
    run_->typeText(QStringLiteral("payment"));
    EXPECT_FALSE(palette->suggestion().has_value());
    press(Qt::Key_Return);
    EXPECT_EQ(tabTypes(), QStringList{"payment"});
    EXPECT_FALSE(run_->context().pendingNarration().narration().has_value());

    palette = openPalette(shell);
    run_->typeText(QStringLiteral("new receipt for office rent"));
    ASSERT_TRUE(palette->suggestion().has_value());
    EXPECT_EQ(palette->lineTexts(), QStringList{"Draft a new receipt — \"office rent\""});
    press(Qt::Key_Return);
    EXPECT_EQ(tabTypes(), (QStringList{"payment", "receipt"}));
    EXPECT_EQ(workspace().state().activeTab()->title, "Receipt Voucher");
    // The receipt's entry screen takes the narration once; the next voucher starts without it.
    auto* receipt = qobject_cast<VoucherEntryScreen*>(shell->activeScreen());
    ASSERT_NE(receipt, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run_->context().pendingNarration().narration().has_value(); }, 10000));
    EXPECT_EQ(receipt->narrationField()->text(), "office rent");
}

// Enter's line shows: the first line is drawn highlighted, the ones after it plain. The query is
// drawn in the size its lines are, and in Arabic it stands at the field's right, where typing
// starts, even in Latin letters.
TEST_F(ShellTest, ThePaletteHighlightsEntersLineAndDrawsTheQueryAsItsLines) {
    for (const QString language : {"en", "ar"}) {
        start({{LocaleController::kStoreKey, language}});
        QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
        const std::string look = language.toStdString();
        AppShell* shell = signInAs(OperatorRole::owner);
        CommandPalette* palette = openPalette(shell);
        ASSERT_NE(palette, nullptr);
        run_->typeText(language == "en" ? QStringLiteral("new") : QStringLiteral("جديد"));
        ASSERT_GE(palette->lineTexts().size(), 2) << look;
        QCoreApplication::processEvents();
        std::vector<KeyboardRow*> lines;
        for (KeyboardRow* line : palette->findChildren<KeyboardRow*>()) {
            if (line->isVisibleTo(palette)) lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end(), [palette](const QWidget* a, const QWidget* b) {
            return a->mapTo(palette, QPoint(0, 0)).y() < b->mapTo(palette, QPoint(0, 0)).y();
        });
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(palette->lineTexts().size())) << look;
        const QColor primary = AppTheme::of(shell).scheme().primary;
        const QImage picture = palette->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The pixels of a line drawn in the primary colour: the highlight's border.
        const auto primaryPixels = [&](const QWidget* line) {
            const QRect area(line->mapTo(palette, QPoint(0, 0)) * picture.devicePixelRatio(), line->size() * picture.devicePixelRatio());
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb px = picture.pixel(x, y);
                    if (qAlpha(px) >= 200 && std::abs(qRed(px) - primary.red()) + std::abs(qGreen(px) - primary.green()) +
                                                     std::abs(qBlue(px) - primary.blue()) < 40)
                        ++count;
                }
            }
            return count;
        };
        EXPECT_GT(primaryPixels(lines[0]), lines[0]->width()) << look << ": the first line, which Enter runs, is highlighted";
        // Its ring keeps clear of the palette's sides, on the side without a scroll bar too.
        const QWidget* list = lines[0]->parentWidget();
        EXPECT_GE(lines[0]->x(), 3) << look << ": the highlighted line starts at x " << lines[0]->x();
        EXPECT_LE(lines[0]->geometry().right(), list->width() - 4) << look;
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(primaryPixels(lines[i]), 0) << look << ": line " << i + 1 << " is plain";

        // The query in the lines' size.
        const auto* title = lines[0]->findChild<QLabel*>();
        ASSERT_NE(title, nullptr);
        QLineEdit* field = palette->searchField();
        EXPECT_EQ(QFontInfo(field->font()).pixelSize(), QFontInfo(title->font()).pixelSize()) << look;

        // A Latin query stands at the start of the field in the palette's direction.
        field->clear();
        run_->typeText(QStringLiteral("payments over 500"));
        QCoreApplication::processEvents();
        const QImage typed = palette->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect box(field->mapTo(palette, QPoint(0, 0)), field->size());
        const QRgb ground = typed.pixel(box.center().x(), box.top() + 3);
        QRect ink;
        for (int y = box.top() + 3; y <= box.bottom() - 3; ++y) {
            for (int x = box.left() + 3; x <= box.right() - 3; ++x) {
                const QRgb px = typed.pixel(x, y);
                if (std::abs(qGray(px) - qGray(ground)) > 60) ink |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(ink.isEmpty()) << look;
        const int fromLeft = ink.left() - box.left();
        const int fromRight = box.right() - ink.right();
        if (language == "en") {
            EXPECT_LT(fromLeft, 32) << look << ": the query's ink spans " << ink.left() << " to " << ink.right() << " in " << box.left() << " to " << box.right();
        } else {
            EXPECT_LT(fromRight, 32) << look << ": the query's ink spans " << ink.left() << " to " << ink.right() << " in " << box.left() << " to " << box.right();
        }
        palette->reject();
    }
}

// A notice floats clear of the strip of key hints along the window's foot, at the window's usual
// size and a narrow one, with a tab open or none.
TEST_F(ShellTest, ANoticeStandsAboveTheKeyHintsAtTheWindowsFoot) {
    AppShell* shell = signInAs(OperatorRole::owner);
    AppMessenger* messenger = AppMessenger::of(shell);
    ASSERT_NE(messenger, nullptr);
    const QWidget* bar = shell->functionKeyBar();
    for (const bool withTab : {false, true}) {
        if (withTab) press(Qt::Key_F5);
        for (const QSize size : {QSize(1280, 800), QSize(700, 700)}) {
            run_->window().resize(size);
            QTest::qWait(50);
            messenger->showMessage(QStringLiteral("Backed up as Acme_20250615_100000.sqlite"));
            QTest::qWait(20);
            ASSERT_TRUE(bar->isVisible());
            const QWidget* window = messenger->parentWidget();
            const QRect hints(bar->mapTo(window, QPoint(0, 0)), bar->size());
            EXPECT_FALSE(messenger->geometry().intersects(hints))
                << (withTab ? "a tab, " : "no tab, ") << size.width() << " px: the notice spans y " << messenger->geometry().top()
                << " to " << messenger->geometry().bottom() << ", the hints start at " << hints.top();
            messenger->hideCurrent();
        }
    }
}

TEST_F(ShellTest, TheImportAndIntegrityTabsHoldTheirScreens) {
    // Every role may read the integrity audit; a new company's books pass every check.
    AppShell* shell = signInAs(OperatorRole::viewer);
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(activeType(), "dataIntegrityAudit");
    auto* audit = qobject_cast<DataIntegrityAuditScreen*>(shell->activeScreen());
    ASSERT_NE(audit, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isLoaded(); }, 20000));
    EXPECT_TRUE(audit->groupHeadings().isEmpty());
    press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    run_->waitFor<QWidget>(KelvaroApp::Page::login);
    while (!workspace().state().tabs.empty()) workspace().closeActiveTab();

    // An owner reaches the import from the palette.
    shell = signInAs(OperatorRole::owner);
    CommandPalette* palette = openPalette(shell);
    ASSERT_NE(palette, nullptr);
    run_->typeText(QStringLiteral("import from excel"));
    EXPECT_EQ(palette->lineTexts(), QStringList{"Import from Excel"});
    press(Qt::Key_Return);
    EXPECT_EQ(workspace().state().activeTab()->title, "Import from Excel");
    EXPECT_NE(qobject_cast<DataImportScreen*>(shell->activeScreen()), nullptr);
}

TEST_F(ShellTest, APaletteQuestionListsTheMatchingPostedVouchersNewestFirst) {
    AppDatabase& db = scope().database();
    const std::int64_t currency = db.currencies().selectOne()->id;
    const std::int64_t group = db.ledgerGroups().selectOne()->id;
    const std::int64_t cash = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Cash"), group, currency));
    const std::int64_t rent = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Rent"), group, currency));
    const auto voucher = [&](VoucherType type, const char* number, int day, std::int64_t amount) {
        const std::int64_t id = db.vouchers().insert(VouchersCompanion::insert(
            type, QString::fromLatin1(number), QDateTime(QDate(2025, 3, day), QTime(10, 0)), VoucherStatus::posted));
        db.voucherEntries().insert(VoucherEntriesCompanion::insert(id, rent, amount, currency));
        db.voucherEntries().insert(VoucherEntriesCompanion::insert(id, cash, -amount, currency));
    };
    voucher(VoucherType::payment, "PAYMENT-0001", 10, 90000);
    voucher(VoucherType::payment, "PAYMENT-0002", 20, 40000);
    voucher(VoucherType::payment, "PAYMENT-0003", 25, 50000);
    voucher(VoucherType::receipt, "RECEIPT-0001", 26, 100000);

    AppShell* shell = signInAs(OperatorRole::owner);
    CommandPalette* palette = openPalette(shell);
    run_->typeText(QStringLiteral("payments over 500"));
    EXPECT_EQ(palette->lineTexts(), QStringList{"All payment over 50000"});
    press(Qt::Key_Return);
    QDialog* results = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        results = shell->findChild<QDialog*>(QStringLiteral("voucherQueryResults"));
        return results && results->isVisible();
    }, 10000));
    QStringList lines;
    for (QWidget* line : results->findChildren<QWidget*>(QStringLiteral("voucherMatch"))) {
        QStringList texts;
        for (QLabel* label : line->findChildren<QLabel*>()) texts << label->text();
        lines << texts.join(u'|');
    }
    // At least 500.00, newest first; the receipt is another type.
    EXPECT_EQ(lines, (QStringList{"Payment — PAYMENT-0003|" + leftToRightRun("2025-03-25") + "|SAR500.00",
                                  "Payment — PAYMENT-0001|" + leftToRightRun("2025-03-10") + "|SAR900.00"}));
    run_->shoot("shell-question-results", results);
    results->findChild<QPushButton*>(QStringLiteral("closeResults"))->click();
}

TEST_F(ShellTest, TheStatusBarSaysWhereAndWhoInBothLanguages) {
    AppShell* shell = signInAs(OperatorRole::owner);
    EXPECT_EQ(shell->statusBar()->leftText(), "Acme Trading");
    EXPECT_EQ(shell->statusBar()->rightText(),
              "Sara | Sign out | Period: 1-Jan-2025 – 31-Dec-2025 | 15-Jun-2025");
    EXPECT_EQ(TopStatusBar::statusDate(QDateTime(QDate(2026, 3, 5), QTime(0, 0)), false), "5-مارس-2026");
    run_->context().locale().toggle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->statusBar()->rightText().startsWith("Sara | تسجيل الخروج | الفترة: "); }));
    shell->statusBar()->signOutButton()->click();
    run_->waitFor<QWidget>(KelvaroApp::Page::login);
    EXPECT_FALSE(run_->context().operatorSession().isSignedIn());
}

// A tab's header mirrors in Arabic: its label stands as far from the header's leading edge, and
// its close cross as far from the trailing edge, in either language.
TEST_F(ShellTest, ATabsHeaderKeepsItsRoomOnTheSameSidesInBothLanguages) {
    signInAs(OperatorRole::owner);
    workspace().openNewTab(QStringLiteral("Journal"), WorkspaceTabType::journal);
    std::optional<std::pair<int, int>> english;
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        if (arabic) run_->context().locale().toggle();
        QWidget* header = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            header = nullptr;
            for (QWidget* candidate : run_->window().findChildren<QWidget*>(QStringLiteral("tabHeader"))) {
                if (candidate->isVisible() && candidate->property("active").toBool()) header = candidate;
            }
            return header && header->isRightToLeft() == arabic;
        }, 5000));
        QTest::qWait(60);
        auto* label = header->findChild<QLabel*>();
        auto* close = header->findChild<QWidget*>(QStringLiteral("tabClose"));
        ASSERT_TRUE(label && close);
        // The room before the label and after the cross, counted from the header's own edges in
        // its reading direction.
        const int beforeLabel = arabic ? header->width() - label->geometry().right() - 1 : label->geometry().left();
        const int afterClose = arabic ? close->geometry().left() : header->width() - close->geometry().right() - 1;
        if (!english) {
            english = std::pair{beforeLabel, afterClose};
            continue;
        }
        EXPECT_EQ(beforeLabel, english->first) << "room before the label";
        EXPECT_EQ(afterClose, english->second) << "room after the close cross";
    }
}

// With more tabs than the strip holds, the active one is always drawn whole, and marks at the
// strip's ends show on which side more tabs lie; the keys that step through the tabs reach every
// one of them, in either direction of writing.
TEST_F(ShellTest, TheActiveTabStaysWholeAndMarksShowTheTabsBeyondTheStripsEnds) {
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> opening{
        {Qt::Key_F4, Qt::NoModifier},        {Qt::Key_F5, Qt::NoModifier},
        {Qt::Key_F6, Qt::NoModifier},        {Qt::Key_F7, Qt::NoModifier},
        {Qt::Key_F8, Qt::NoModifier},        {Qt::Key_F9, Qt::NoModifier},
        {Qt::Key_F8, Qt::ControlModifier},   {Qt::Key_F9, Qt::ControlModifier},
        {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier}, {Qt::Key_H, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier},
    };
    for (const QString language : {"en", "ar"}) {
        for (const QString& mode : picturedThemes()) {
            const std::string where = (language + " " + mode).toStdString();
            start({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            AppShell* shell = signInAs(OperatorRole::owner);
            WorkspaceTabStrip* strip = shell->tabStrip();
            const auto activeHeader = [&] {
                const auto& tabs = workspace().state().tabs;
                for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
                    if (tabs[static_cast<std::size_t>(i)].id == workspace().state().activeId) return strip->header(i);
                }
                return static_cast<QWidget*>(nullptr);
            };
            // What the user sees once the window has caught up with the key.
            const auto expectActiveWhole = [&](const char* after) {
                static_cast<void>(QTest::qWaitFor([&] { return shownWhole(activeHeader()); }, 300));
                EXPECT_TRUE(shownWhole(activeHeader())) << where << ", after " << after;
            };
            auto* startMark = strip->findChild<QWidget*>(QStringLiteral("tabStripStartMark"));
            auto* endMark = strip->findChild<QWidget*>(QStringLiteral("tabStripEndMark"));
            ASSERT_TRUE(startMark && endMark) << where;
            for (const auto& [key, modifiers] : opening) {
                press(key, modifiers);
                expectActiveWhole("opening a tab");
                if (HasFailure()) break;
            }
            ASSERT_EQ(workspace().state().tabs.size(), opening.size()) << where;
            // The marks stand at the strip's two ends, the start one where the line starts.
            ASSERT_TRUE(startMark->isVisible() && endMark->isVisible()) << where << ": the tabs overflow the strip";
            const bool arabic = language == "ar";
            EXPECT_EQ(startMark->geometry().center().x() > endMark->geometry().center().x(), arabic) << where;
            EXPECT_TRUE(startMark->isEnabled()) << where << ": the first tabs lie beyond the start";
            EXPECT_FALSE(endMark->isEnabled()) << where << ": the last tab is in view";
            run_->shoot("shell-tab-strip-last-" + mode + "-" + language);

            // Forward from the last wraps to the first, which brings the start in view.
            press(Qt::Key_PageDown, Qt::ControlModifier);
            expectActiveWhole("Ctrl+PgDown");
            EXPECT_FALSE(startMark->isEnabled()) << where;
            EXPECT_TRUE(endMark->isEnabled()) << where;
            run_->shoot("shell-tab-strip-first-" + mode + "-" + language);
            // Every tab is reached from the keyboard, and shown whole when it is.
            for (std::size_t i = 0; i < opening.size(); ++i) {
                press(Qt::Key_PageUp, Qt::ControlModifier);
                expectActiveWhole("Ctrl+PgUp");
            }
            // Back at the first tab, the end mark brings in the nearest tab beyond it.
            const QString first = workspace().state().tabs.front().id;
            ASSERT_EQ(workspace().state().activeId, first) << where;
            ASSERT_TRUE(endMark->isEnabled()) << where;
            QTest::mouseClick(endMark, Qt::LeftButton);
            EXPECT_NE(workspace().state().activeId, first) << where;
            expectActiveWhole("a click on the end mark");
            // A narrower window keeps the active tab whole.
            press(Qt::Key_PageUp, Qt::ControlModifier);
            run_->window().resize(820, 700);
            expectActiveWhole("a narrower window");
        }
    }
}

// The breadcrumb's chevron points from the product's name to the tab's label after it: to the
// right in English, to the left in Arabic, where the line reads from right to left. Its label
// draws it as a plain label does and as the screen's direction lays it out.
TEST_F(ShellTest, TheBreadcrumbsChevronPointsFromTheProductToTheTab) {
    for (const QString language : {"en", "ar"}) {
        start({{LocaleController::kStoreKey, language}});
        AppShell* shell = signInAs(OperatorRole::owner);
        press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->navModel() == NavModel::mastersRail; }, 5000)) << language.toStdString();
        auto* chevron = shell->statusBar()->findChild<QLabel*>(QStringLiteral("chevron"));
        ASSERT_NE(chevron, nullptr);
        ASSERT_TRUE(chevron->isVisible()) << language.toStdString();
        const QString shown = chevron->text();
        // The marks around it are invisible: the character is the one written.
        EXPECT_EQ(QString(shown).remove(QChar(0x2067)).remove(QChar(0x2069)), QStringLiteral("›")) << language.toStdString();
        for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, chevron->layoutDirection()}) {
            EXPECT_EQ(drawnMirrored(shown, shown.indexOf(QStringLiteral("›")), chevron->font(), direction), language == "ar")
                << language.toStdString() << ", direction " << int(direction);
        }
        // What the label puts on the screen points the way the line reads.
        const QImage drawn = chevron->grab().toImage();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawnPointingLeft(drawn), language == "ar") << language.toStdString();
        EXPECT_EQ(drawnPointingLeft(drawn.mirrored(true, false)), language == "en") << "the measure tells the two ways apart";
    }
}

TEST_F(ShellTest, AClosedYearShowsTheBannerUntilTheOpenYearIsBack) {
    AppShell* shell = signInAs(OperatorRole::owner);
    EXPECT_TRUE(shell->closedYearBanner()->text().isEmpty());
    EXPECT_EQ(shell->closedYearBanner()->height() * shell->closedYearBanner()->isVisible(), 0);
    ActiveCompanyController& active = run_->context().activeCompany();
    const ActiveCompanyState open = active.state();
    auto closed = AppDatabase::forFile(run_->context().folders(), QFileInfo(open.database->filePath()).completeBaseName(), true);
    active.setActive(*open.companyId, *open.companyName, std::shared_ptr<AppDatabase>(closed.release()),
                     FiscalPeriod{QDateTime(QDate(2024, 4, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 31), QTime(0, 0))},
                     *open.fiscalYearId, /*isReadOnly=*/true);
    run_->context().operatorSession().signIn(ids_[OperatorRole::owner]);
    shell = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::viewer; }, 10000))
        << "everyone is a viewer in a closed year";
    EXPECT_EQ(shell->closedYearBanner()->text(),
              "You are looking at the closed year " + dateRangeText("2024-04-01", "2025-03-31") +
                  ". Nothing in it can be changed.");
    EXPECT_FALSE(registeredIds().contains("open-data-import"));
    shell->closedYearBanner()->returnButton()->click();
    run_->waitFor<QWidget>(KelvaroApp::Page::login);
    EXPECT_FALSE(active.state().isReadOnly);
    run_->context().operatorSession().signIn(ids_[OperatorRole::owner]);
    shell = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->currentRole() == OperatorRole::owner; }, 10000));
    EXPECT_TRUE(shell->closedYearBanner()->text().isEmpty());
}

// Pictures of the shell's main states in both themes and both languages, for a person to look at.
TEST_F(ShellTest, ScreenshotsOfTheShellInBothThemesAndLanguages) {
    for (const QString language : {"en", "ar"}) {
        for (const QString& mode : picturedThemes()) {
            const QString suffix = mode + "-" + language;
            start({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            QTest::qWait(KelvaroApp::kThemeChangeMs + 50);
            AppShell* shell = signInAs(OperatorRole::owner);
            press(Qt::Key_F5);
            press(Qt::Key_F8);
            run_->shoot("shell-wide-" + suffix);
            press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
            run_->shoot("shell-masters-rail-" + suffix);
            press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
            run_->shoot("shell-report-hub-" + suffix);
            press(Qt::Key_F5);
            CommandPalette* palette = openPalette(shell);
            run_->typeText(language == "en" ? QStringLiteral("new") : QStringLiteral("جديد"));
            run_->shoot("shell-palette-" + suffix, palette);
            palette->searchField()->clear();
            run_->typeText(QStringLiteral("payments over 500"));
            run_->shoot("shell-palette-question-" + suffix, palette);
            palette->reject();
            run_->window().activateWindow();
            run_->window().resize(700, 700);
            QTest::qWait(50);
            run_->shoot("shell-narrow-" + suffix);
            shell->openDrawer();
            run_->shoot("shell-narrow-drawer-" + suffix);
            shell->closeDrawer();
            run_->window().resize(1100, 760);
            press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
            shell = signInAs(OperatorRole::viewer);
            press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
            run_->shoot("shell-viewer-refusal-" + suffix);

            ActiveCompanyController& active = run_->context().activeCompany();
            const ActiveCompanyState open = active.state();
            auto closed = AppDatabase::forFile(run_->context().folders(),
                                               QFileInfo(open.database->filePath()).completeBaseName(), true);
            active.setActive(*open.companyId, *open.companyName, std::shared_ptr<AppDatabase>(closed.release()),
                             FiscalPeriod{QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
                             *open.fiscalYearId, true);
            shell = signInAs(OperatorRole::viewer);
            run_->shoot("shell-closed-year-" + suffix);
        }
    }
}

// The theme fades in steps and the language turns the whole window; at every step the sidebar is
// drawn with all its rows at their height, beside an open voucher as anywhere else.
TEST_F(ShellTest, TheSidebarIsDrawnWholeWhileTheThemeAndTheLanguageChange) {
    AppShell* shell = signInAs(OperatorRole::owner);
    press(Qt::Key_F9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<VoucherEntryScreen*>(shell->activeScreen()) != nullptr; }, 10000));
    ASSERT_NE(shell->sidebar(), nullptr);
    // Every listed row shown, none squashed below the height it needs.
    GatewaySidebar* sidebar = shell->sidebar();
    auto* list = sidebar->findChild<QScrollArea*>(QStringLiteral("gatewayList"));
    EventWatch watch(list->viewport(), QEvent::Paint, [&] {
        qsizetype listed = 0;
        for (const QStringList& section : sidebar->shownSections()) listed += section.size() - 1;
        qsizetype shown = 0;
        for (QWidget* row : list->widget()->findChildren<QWidget*>(QStringLiteral("gatewayItem"), Qt::FindDirectChildrenOnly)) {
            if (!row->isVisible()) continue;
            if (row->height() < row->minimumSizeHint().height()) return false;
            ++shown;
        }
        return shown == listed;
    });
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"theme", [&] { run_->context().themeMode().toggle(); }},
        {"language", [&] { run_->context().locale().toggle(); }},
    };
    for (const auto& [name, change] : changes) {
        const int paints = watch.seen();
        const int broken = watch.broken();
        change();
        QTest::qWait(KelvaroApp::kThemeChangeMs + 200);
        EXPECT_GT(watch.seen(), paints) << name << ": the list is drawn again";
        EXPECT_EQ(watch.broken() - broken, 0) << name << ": paints without all the rows or with rows squashed";
    }
}

