/*
 * Builds the main window's frame around the workspace tabs and steers navigation, focus and the
 * keyboard. Each workspace change, and a resize across the narrow limit, leads to relayout, which
 * picks the visible bars, sidebar or rail from the width and the active tab's type. The signed-in
 * operator and the operator list give the role, which applyOperators passes to the content, the
 * sidebars and the key map. Key presses come in through an application-wide event filter, first as
 * chords, then as shortcuts. Focus that gets lost is brought back to the shell, mostly on the next
 * turn of the event loop.
 */
#include "features/shell/presentation/app_shell.h"

#include "app/app_context.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "features/shell/presentation/closed_year_banner.h"
#include "features/shell/presentation/command_palette/command_palette.h"
#include "features/shell/presentation/gateway_sidebar.h"
#include "features/shell/presentation/nav_bars.h"
#include "features/shell/presentation/top_status_bar.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/shell/presentation/workspace_content_view.h"
#include "features/shell/presentation/workspace_tab_strip.h"
#include "l10n/app_localizations.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// The narrow window's drawer: the gateway sidebar sliding over the workspace from the leading
// edge, over a dim layer that closes it when clicked. Esc closes it too.
class ShellDrawer : public QWidget {
public:
    // The sidebar must exist before place(), which positions it. raise() puts the drawer above the
    // shell's other children, and focus goes to the search field so that typing filters at once.
    ShellDrawer(AppContext& context, CompanyScope& scope, WorkspaceController& workspace, QWidget* shell)
        : QWidget(shell) {
        setObjectName(QStringLiteral("shellDrawer"));
        sidebar_ = new GatewaySidebar(context, scope, workspace, this);
        place();
        raise();
        show();
        sidebar_->searchField()->setFocus(Qt::OtherFocusReason);
    }
    GatewaySidebar* sidebar() const { return sidebar_; }
    void place() {
        // The drawer covers the whole shell, not just the sidebar's strip, so clicks beside the
        // sidebar land on the dim layer. In a right-to-left layout the sidebar starts at the width
        // minus kWidth, otherwise at 0.
        setGeometry(parentWidget()->rect());
        const int x = layoutDirection() == Qt::RightToLeft ? width() - GatewaySidebar::kWidth : 0;
        sidebar_->setGeometry(x, 0, GatewaySidebar::kWidth, height());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }
    void mousePressEvent(QMouseEvent*) override { close(); }
    // Focus starts in the search field, so Esc gets here when the focused child leaves it
    // unhandled and it travels up to its parent.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // Deletion is deferred because close() is also called from the drawer's own mouse and key
        // handlers, which are still running on this object.
        deleteLater();
    }

private:
    GatewaySidebar* sidebar_;
};

namespace {

// The "divider" property is there for style sheet rules to select. The vertical line gets its own
// sheet, which overrides a height set by such a rule: 16777215 is Qt's largest widget size, so the
// line can fill the row.
QFrame* divider(QWidget* parent, bool vertical = false) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    if (vertical) {
        line->setFixedWidth(1);
        line->setStyleSheet(QStringLiteral("max-height: 16777215px; min-height: 0px;"));
    }
    return line;
}

// Relies on the order of the enum: values 0 to 7 are the voucher entry tabs, 8 is the first that
// is not. A type inserted among them or moved shifts this limit.
bool isVoucherEntryType(WorkspaceTabType type) { return static_cast<int>(type) < 8; }

}  // namespace

// The permanent parts are created once and afterwards shown or hidden by relayout. The sidebar and
// the drawer are not built here: relayout makes the one, openDrawer the other.
AppShell::AppShell(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), workspace_(context.workspace()) {
    setObjectName(QStringLiteral("appShell"));
    setAccessibleName(QStringLiteral("AppShellRoot"));
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mobileTopBar_ = new MobileTopBar(context_, scope_, this);
    reportHubTopNav_ = new ReportHubTopNav(context_, workspace_, this);
    statusBar_ = new TopStatusBar(this);
    topDivider_ = divider(this);
    for (QWidget* w : {static_cast<QWidget*>(mobileTopBar_), static_cast<QWidget*>(reportHubTopNav_),
                       static_cast<QWidget*>(statusBar_), static_cast<QWidget*>(topDivider_)}) {
        layout->addWidget(w);
    }

    middle_ = new QHBoxLayout;
    middle_->setContentsMargins(0, 0, 0, 0);
    middle_->setSpacing(0);
    sidebarDivider_ = divider(this, true);
    rail_ = new MastersIconRail(context_, workspace_, this);
    railDivider_ = divider(this, true);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabStrip_ = new WorkspaceTabStrip(workspace_, [this] { reclaimFocus(); }, this);
    column->addWidget(tabStrip_);
    column->addWidget(divider(this));
    banner_ = new ClosedYearBanner(context_, scope_, this);
    column->addWidget(banner_);
    contentView_ = new WorkspaceContentView(context_, scope_, workspace_, this);
    column->addWidget(contentView_, 1);
    // The sidebar's divider comes first here because relayout inserts the sidebar at index 0,
    // which pushes the divider to its inner side.
    middle_->addWidget(sidebarDivider_);
    middle_->addWidget(rail_);
    middle_->addWidget(railDivider_);
    middle_->addLayout(column, 1);
    layout->addLayout(middle_, 1);
    layout->addWidget(divider(this));
    functionKeys_ = new FunctionKeyBar(this);
    layout->addWidget(functionKeys_);

    statusBar_->setCompanyName(scope_.state().companyName);
    // A period whose first day is invalid is passed on as none.
    statusBar_->setPeriod(scope_.state().period && scope_.state().period->firstDay.isValid() ? scope_.state().period
                                                                                           : std::nullopt);
    connect(statusBar_, &TopStatusBar::signOutRequested, this, [this] { context_.operatorSession().clear(); });
    connect(reportHubTopNav_, &ReportHubTopNav::changeOwnPinRequested, this,
            [this] { showChangeOwnPinDialog(context_, scope_, this); });
    connect(mobileTopBar_, &MobileTopBar::menuRequested, this, &AppShell::openDrawer);
    connect(&workspace_, &WorkspaceController::changed, this, &AppShell::relayout);
    connect(&context_.locale(), &LocaleController::changed, this, &AppShell::reclaimFocus);
    connect(&context_.themeMode(), &ThemeModeController::changed, this, &AppShell::reclaimFocus);
    connect(qApp, &QApplication::focusChanged, this, &AppShell::onFocusChanged);

    chords_.registerChord({Qt::Key_G, Qt::Key_T}, [this] { context_.themeMode().toggle(); });
    chords_.registerChord({Qt::Key_G, Qt::Key_L}, [this] { context_.locale().toggle(); });
    // Installed on the application, so chords also work in dialogs and other windows that are not
    // children of the shell.
    qApp->installEventFilter(this);

    scope_.operators().watchOperators(this, operators_.onResult([this] { applyOperators(); }),
                                      operators_.onError([this] { applyOperators(); }));
    // relayout comes first, so that in a wide window a needed sidebar already exists when
    // applyOperators hands out the role. That call also fills the key map, even while nobody's
    // role is known.
    relayout();
    applyOperators();
    // The command list follows the first frame, as the viewer's until the role is known.
    QTimer::singleShot(0, this, &AppShell::registerCommands);
}

AppShell::~AppShell() {
    // The filter goes first, so no key press reaches eventFilter while the shell is being taken
    // apart. The drawer is deleted here as well, because ~QWidget would delete it only after the
    // shell's own members are gone.
    qApp->removeEventFilter(this);
    if (drawer_) delete drawer_;
}

// A sidebar kept but hidden counts as none. isHidden() is asked rather than isVisible(), so the
// sidebar also counts while the window itself is not on screen yet.
GatewaySidebar* AppShell::sidebar() const { return sidebar_ && !sidebar_->isHidden() ? sidebar_.data() : nullptr; }

GatewaySidebar* AppShell::drawerSidebar() const { return drawer_ ? drawer_->sidebar() : nullptr; }

QWidget* AppShell::activeScreen() const {
    TabContent* content = contentView_->activeContent();
    return content ? content->screen() : nullptr;
}

QString AppShell::refusalText() const {
    TabContent* content = contentView_->activeContent();
    return content ? content->refusalText() : QString();
}

// Role and name stay empty while the list is not loaded, when nobody is signed in or when the id
// is not in the list. The status bar is told separately whether somebody is signed in, so it can
// tell these cases apart.
void AppShell::applyOperators() {
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    std::optional<OperatorRole> role;
    std::optional<QString> name;
    if (operators_.isLoaded()) {
        for (const Operator& op : *operators_) {
            // An empty optional differs from every id, so without a sign-in no operator matches.
            if (signedIn != op.id) continue;
            // In a read-only scope the operator counts as a viewer, whatever role is stored.
            role = scope_.state().isReadOnly ? OperatorRole::viewer : op.role;
            name = op.name;
            break;
        }
    }
    statusBar_->setOperator(signedIn.has_value(), name);
    reportHubTopNav_->setOperatorName(name);
    // Compared before role_ is overwritten. A first call without a known role may find no change,
    // which is why the key map is also built when it is empty.
    const bool roleChanged = role != role_;
    role_ = role;
    // The key map follows the role; it is built once per role, not on every key press.
    if (roleChanged || shortcuts_.empty()) shortcuts_ = shellShortcutsFor(role_);
    contentView_->setRole(role_);
    if (sidebar_) sidebar_->setRole(role_);
    if (drawer_) drawer_->sidebar()->setRole(role_);
    if (roleChanged) registerCommands();
}

// Derives the whole arrangement anew from width and active tab, so it may be called at any time
// and repeatedly. It keeps the sidebar once built.
void AppShell::relayout() {
    const WorkspaceTab* active = workspace_.state().activeTab();
    const std::optional<WorkspaceTabType> type = active ? std::optional(active->type) : std::nullopt;
    narrow_ = width() < kNarrowBelow;
    // A narrow window ignores the tab's own navigation model; the sidebar is then reached through
    // the drawer.
    navModel_ = narrow_ ? NavModel::sidebar : navModelFor(type);
    const AppLocalizations* l = AppLocalizations::of(this);

    // Exactly one of the three top bars is visible: the mobile bar when narrow, otherwise the
    // hub's bar or the status bar.
    mobileTopBar_->setVisible(narrow_);
    reportHubTopNav_->setVisible(!narrow_ && navModel_ == NavModel::reportHubTopNav);
    statusBar_->setVisible(!narrow_ && navModel_ != NavModel::reportHubTopNav);
    topDivider_->setVisible(!narrow_);
    statusBar_->setBreadcrumb(navModel_ == NavModel::mastersRail && type && l ? std::optional(workspaceTabLabel(*l, *type))
                                                                             : std::nullopt);
    statusBar_->setToday(context_.now());

    const bool showSidebar = !narrow_ && navModel_ == NavModel::sidebar;
    if (showSidebar && !sidebar_) {
        sidebar_ = new GatewaySidebar(context_, scope_, workspace_, this);
        sidebar_->setRole(role_);
        middle_->insertWidget(0, sidebar_);
    } else if (showSidebar && sidebar_->isHidden()) {
        // The sidebar left for the rail or the hub's bar comes back as new: no search, at the top.
        sidebar_->reset();
    }
    if (sidebar_) sidebar_->setVisible(showSidebar);
    sidebarDivider_->setVisible(showSidebar);
    const bool showRail = !narrow_ && navModel_ == NavModel::mastersRail;
    // A hidden rail keeps the buttons it had, rather than building new ones nobody sees; it marks
    // the active tab as it comes back, before it is shown.
    if (showRail) rail_->setActiveType(type);
    rail_->setVisible(showRail);
    railDivider_->setVisible(showRail);
    // A window made wide again drops the drawer; one that stays open is fitted to the new size.
    if (!narrow_ && drawer_) closeDrawer();
    if (drawer_) drawer_->place();
    std::vector<FunctionKeyHint> hints = functionKeyHints(type);
    // Only the texts are compared, since the actions are callables without equality. That is
    // enough because in functionKeyHints the same key and label always carry the same action. A
    // change of language alters the labels and so refreshes the bar.
    const auto sameHints = [](const std::vector<FunctionKeyHint>& a, const std::vector<FunctionKeyHint>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FunctionKeyHint& x, const FunctionKeyHint& y) {
            return x.keyText == y.keyText && x.label == y.label;
        });
    };
    if (!sameHints(hints, functionKeys_->hints())) functionKeys_->setHints(std::move(hints));
}

// Hints with an empty action merely name the key; the last three, present for every tab, carry an
// action of their own. Without localizations the list is empty.
std::vector<FunctionKeyHint> AppShell::functionKeyHints(std::optional<WorkspaceTabType> type) {
    const AppLocalizations* found = AppLocalizations::of(this);
    if (!found) return {};
    const AppLocalizations& l = *found;
    std::vector<FunctionKeyHint> hints;
    if (type && isVoucherEntryType(*type)) {
        hints.push_back({QStringLiteral("Ctrl+Enter"), l.text("Post", "ترحيل"), {}});
        hints.push_back({QStringLiteral("Alt+C"), l.text("New Ledger", "حساب جديد"), {}});
    } else if (type == WorkspaceTabType::ledgerList) {
        hints.push_back({QStringLiteral("Alt+C"), l.text("New Ledger", "حساب جديد"), {}});
        hints.push_back({QStringLiteral("Alt+G"), l.text("New Group", "مجموعة جديدة"), {}});
    } else if (type == WorkspaceTabType::reports) {
        hints.push_back({QStringLiteral("Esc"), l.text("Back", "رجوع"), {}});
    }
    hints.push_back({QStringLiteral("Ctrl+K"), l.text("Commands", "الأوامر"), [this] { openCommandPalette(); }});
    hints.push_back({QStringLiteral("Ctrl+Shift+X"), l.text("Close Tab", "إغلاق التبويب"), [this] { closeActiveTabAndRefocus(); }});
    hints.push_back({QStringLiteral("Click"), l.text("Next Tab", "التبويب التالي"), [this] { workspace_.cycleTab(true); }});
    return hints;
}

void AppShell::openCommandPalette() { showCommandPalette(context_, scope_, this); }

void AppShell::openDrawer() {
    // A second request while the drawer is open does nothing, and a wide window has no drawer.
    if (!narrow_ || drawer_) return;
    drawer_ = new ShellDrawer(context_, scope_, workspace_, this);
    drawer_->sidebar()->setRole(role_);
}

void AppShell::closeDrawer() {
    if (drawer_) drawer_->close();
    reclaimFocus();
}

void AppShell::closeActiveTabAndRefocus() {
    workspace_.closeActiveTab();
    reclaimFocus();
}

// Takes the focus unconditionally, unlike onFocusChanged, which gives way to a control that has
// it. Passing the shell as the timer's context drops the call if the shell is destroyed first.
void AppShell::reclaimFocus() {
    // After the next frame, whatever holds the focus then.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void AppShell::onFocusChanged(QWidget*, QWidget* now) {
    // Qt also reports no focus widget when the program goes to the background; the check for an
    // active window below keeps the shell from claiming focus then.
    if (now || hasFocus()) return;
    // The focus was lost (its control went, a dialog closed): it comes back to the shell, unless
    // a real control has taken it meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!QApplication::focusWidget() && window()->isActiveWindow()) setFocus(Qt::OtherFocusReason);
    });
}

// Walks up from the focused widget, as focus may sit on an inner part of a field. The nearest text
// field decides: a read-only one does not count as typing, so chords work there. A combo box that
// is not editable lets the search go on to its parents.
bool AppShell::isTypingInTextField() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
        if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
        if (qobject_cast<QAbstractSpinBox*>(w)) return true;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->isEditable()) return true;
        }
        if (w->isWindow()) break;
    }
    return false;
}

// Returning true swallows the key, so the focused control does not get it. Chords are tried first
// and in all windows, shortcuts afterwards and just for the shell's own window.
bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // Key presses are read where they reach a window, once each, before any control sees them.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held = key.modifiers();
    // Chords: in every window of the program, dialogs too, but never while typing, on a repeat or
    // with Ctrl, Alt or Meta held.
    if (!key.isAutoRepeat() && !isTypingInTextField() &&
        !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (chords_.handleKeyDown(key.key(), context_.now())) return true;
    }
    if (watched != window()->windowHandle() || !isVisible()) return false;
    QWidget* focus = QApplication::focusWidget();
    // Focus on nothing, on the window or inside the shell lets the shortcuts through; a widget
    // elsewhere in the same window keeps its keys.
    if (focus && focus != window() && focus != this && !isAncestorOf(focus)) return false;
    return handleShortcut(key);
}

bool AppShell::handleShortcut(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    // Some keyboards send AltGr as Ctrl+Alt: a character typed that way into a field is text.
    const bool carriesText = !key.text().isEmpty() && key.text().at(0).isPrint();
    // On a German keyboard AltGr+Q may arrive as Ctrl+Alt+Q with the text "@"; in a field it is
    // left to be typed.
    if (isTypingInTextField() && (held & Qt::ControlModifier) && (held & Qt::AltModifier) && carriesText) return false;
    for (const ShellShortcut& shortcut : shortcuts_) {
        if (!shortcut.matches(key.key(), held)) continue;
        // Holding a key down opens one tab, not a row of them; cycling may repeat.
        const bool repeats = shortcut.effect == ShellShortcut::Effect::nextTab ||
                             shortcut.effect == ShellShortcut::Effect::previousTab;
        // A repeat that is not run still returns true, so it does not fall through to the focused
        // control. The first matching shortcut ends the search.
        if (!key.isAutoRepeat() || repeats) run(shortcut);
        return true;
    }
    return false;
}

// An openTab shortcut must carry a type, because it is dereferenced without a check. Switching the
// user clears the session, just as signing out from the status bar does.
void AppShell::run(const ShellShortcut& shortcut) {
    switch (shortcut.effect) {
    case ShellShortcut::Effect::openPalette: openCommandPalette(); break;
    case ShellShortcut::Effect::openTab: workspace_.openNewTab(shortcut.title, *shortcut.type); break;
    case ShellShortcut::Effect::switchCompany: context_.activeCompany().reset(); break;
    case ShellShortcut::Effect::switchUser: context_.operatorSession().clear(); break;
    case ShellShortcut::Effect::closeTab: closeActiveTabAndRefocus(); break;
    case ShellShortcut::Effect::nextTab: workspace_.cycleTab(true); break;
    case ShellShortcut::Effect::previousTab: workspace_.cycleTab(false); break;
    }
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Other resizes leave the arrangement alone: a width equal to kNarrowBelow is still wide, one
    // pixel less makes it narrow. With the drawer open every resize counts, since the drawer has
    // to follow the shell's size.
    if ((width() < kNarrowBelow) != narrow_ || drawer_) relayout();
}

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows, as after minimizing or hiding, leave the focus where it is.
    if (focusedOnce_) return;
    focusedOnce_ = true;
    setFocus(Qt::OtherFocusReason);
}

bool AppShell::event(QEvent* event) {
    // The breadcrumb and the key hints are made from localized text inside relayout, so a changed
    // scope has to run it again. The event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) relayout();
    return QWidget::event(event);
}
