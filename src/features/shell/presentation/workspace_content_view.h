#pragma once

#include "data/db/enums.h"
#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class AppContext;
class CompanyScope;
class QStackedLayout;
class StyledLabel;
class TabContent;
class WorkspaceController;
struct WorkspaceTab;

// Keeps the screen of every open tab alive and shows the active one: a tab switched away from is
// only hidden, so typed text, scroll positions, running loads and the focus survive. Each tab has
// its role gate in front of its screen.
class WorkspaceContentView : public QWidget {
    Q_OBJECT

public:
    WorkspaceContentView(AppContext& context, CompanyScope& scope, WorkspaceController& workspace, QWidget* parent);

    // The gates decide again; a screen whose role no longer passes is discarded.
    void setRole(std::optional<OperatorRole> role);

    // The content of the tab with this id, or none.
    TabContent* contentOf(const QString& tabId) const { return contents_.value(tabId); }
    // What the view shows now: the active tab's content, or none.
    TabContent* activeContent() const;
    QString emptyText() const;
    bool showsEmptyText() const;

protected:
    bool event(QEvent* event) override;

private:
    void sync();
    void rememberFocus(TabContent* content);
    // The content for a newly opened tab: the help tab made ready beforehand when it fits, else a
    // new one.
    TabContent* contentFor(const WorkspaceTab& tab);
    // Asks for a help tab to be made ready once the window has drawn what it owes, when none is.
    void askForSpare();
    void makeSpare();

    AppContext& context_;
    CompanyScope& scope_;
    WorkspaceController& workspace_;
    std::optional<OperatorRole> role_;
    // The pages: every tab's content, the empty text and a blank page; one shown at a time.
    QWidget* pages_;
    QStackedLayout* stack_;
    StyledLabel* empty_;
    QWidget* blank_;
    QHash<QString, TabContent*> contents_;
    QPointer<TabContent> shown_;
    // A help tab's content made ready while no help tab is open, hidden and outside the stack:
    // F1 opens help from anywhere, and building its screen was most of the wait. The next help tab
    // takes it; another is made once no help tab is open again.
    QPointer<TabContent> spare_;
    bool isSpareAsked_ = false;
};

// One tab's role gate and screen.
class TabContent : public QWidget {
    Q_OBJECT

public:
    TabContent(QString tabId, WorkspaceTabType type, AppContext& context, CompanyScope& scope, QWidget* parent);

    const QString& tabId() const { return tabId_; }
    WorkspaceTabType type() const { return type_; }
    // Gives content made ready before its tab opened to the tab with this id.
    void setTabId(QString tabId) { tabId_ = std::move(tabId); }
    // The screen, or none while the gate refuses it.
    QWidget* screen() const { return screen_; }
    // The refusal sentence while the gate refuses, or empty.
    QString refusalText() const;

    void setRole(std::optional<OperatorRole> role);

    QPointer<QWidget> lastFocus;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    QString tabId_;
    WorkspaceTabType type_;
    AppContext& context_;
    CompanyScope& scope_;
    QPointer<QWidget> screen_;
    StyledLabel* refusal_ = nullptr;
};
