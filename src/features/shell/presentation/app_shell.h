#pragma once

#include "core/keyboard/chord_recognizer.h"
#include "core/widgets/watched_value.h"
#include "data/db/enums.h"
#include "data/db/tables/operators_table.h"
#include "features/shell/presentation/function_key_bar.h"
#include "features/shell/presentation/gateway_sidebar.h"
#include "features/shell/presentation/shell_keyboard_map.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class ClosedYearBanner;
class CompanyScope;
class GatewaySidebar;
class MastersIconRail;
class MobileTopBar;
class QFrame;
class QHBoxLayout;
class ReportHubTopNav;
class ShellDrawer;
class TopStatusBar;
class WorkspaceContentView;
class WorkspaceController;
class WorkspaceTabStrip;

// The main window once a company year is open and an operator has signed in: the workspace of
// tabs and the frame around it, laid out by window width (narrow under 800 pixels) and by the
// active tab's type. The shell owns the keyboard: its key map opens tabs and the palette, closes
// and cycles tabs; two-key chords toggle theme and language; the focus is kept inside the shell so
// that keys keep working after tabs and dialogs close.
//
// The key map is read at the window, before the focused control sees the key, so that a text
// field's own bindings (Ctrl+K deletes to the end of the line) do not hide the shell's keys. A
// screen that owns one of the same keys (Ctrl+Enter, Alt+C, Alt+G, Esc) declares it as a shortcut
// of its own, which Qt runs first.
class AppShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 800;

    AppShell(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~AppShell() override;

    // The signed-in operator's role as stored now; none until the operators are read, or when the
    // operator is no longer active. A closed year opened to look at it makes everyone a viewer.
    std::optional<OperatorRole> currentRole() const { return role_; }

    bool isNarrow() const { return narrow_; }
    NavModel navModel() const { return navModel_; }

    TopStatusBar* statusBar() const { return statusBar_; }
    ReportHubTopNav* reportHubTopNav() const { return reportHubTopNav_; }
    MobileTopBar* mobileTopBar() const { return mobileTopBar_; }
    MastersIconRail* mastersRail() const { return rail_; }
    // The side panel of the wide window while it is shown.
    GatewaySidebar* sidebar() const;
    // The drawer's panel while the narrow window's drawer is open.
    GatewaySidebar* drawerSidebar() const;
    WorkspaceTabStrip* tabStrip() const { return tabStrip_; }
    WorkspaceContentView* contentView() const { return contentView_; }
    ClosedYearBanner* closedYearBanner() const { return banner_; }
    FunctionKeyBar* functionKeyBar() const { return functionKeys_; }

    // The active tab's screen, or none (no active tab, or its gate refuses it).
    QWidget* activeScreen() const;
    // The role sentence the active tab shows in place of its screen, or empty.
    QString refusalText() const;

    void openCommandPalette();
    void openDrawer();
    void closeDrawer();
    void closeActiveTabAndRefocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void applyOperators();
    void registerCommands();
    void reclaimFocus();
    void onFocusChanged(QWidget* old, QWidget* now);
    bool isTypingInTextField() const;
    bool handleShortcut(const QKeyEvent& key);
    void run(const ShellShortcut& shortcut);
    std::vector<FunctionKeyHint> functionKeyHints(std::optional<WorkspaceTabType> type);

    AppContext& context_;
    CompanyScope& scope_;
    WorkspaceController& workspace_;
    WatchedValue<std::vector<Operator>> operators_;
    std::optional<OperatorRole> role_;
    std::vector<ShellShortcut> shortcuts_;
    ChordRecognizer chords_;
    bool narrow_ = false;
    NavModel navModel_ = NavModel::sidebar;
    bool focusedOnce_ = false;

    MobileTopBar* mobileTopBar_;
    ReportHubTopNav* reportHubTopNav_;
    TopStatusBar* statusBar_;
    QFrame* topDivider_;
    QHBoxLayout* middle_;
    QPointer<GatewaySidebar> sidebar_;
    QFrame* sidebarDivider_;
    MastersIconRail* rail_;
    QFrame* railDivider_;
    WorkspaceTabStrip* tabStrip_;
    ClosedYearBanner* banner_;
    WorkspaceContentView* contentView_;
    FunctionKeyBar* functionKeys_;
    QPointer<ShellDrawer> drawer_;
};
