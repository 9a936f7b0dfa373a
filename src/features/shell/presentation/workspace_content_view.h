#pragma once

#include "data/db/enums.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QStackedLayout;
class StyledLabel;
class TabContent;
class WorkspaceController;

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
};

// One tab's role gate and screen.
class TabContent : public QWidget {
    Q_OBJECT

public:
    TabContent(QString tabId, AppContext& context, CompanyScope& scope, WorkspaceController& workspace, QWidget* parent);

    const QString& tabId() const { return tabId_; }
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
    AppContext& context_;
    CompanyScope& scope_;
    WorkspaceController& workspace_;
    QPointer<QWidget> screen_;
    StyledLabel* refusal_ = nullptr;
};
