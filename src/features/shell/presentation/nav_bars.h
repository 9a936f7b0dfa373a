#pragma once

#include "data/db/enums.h"
#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class WorkspaceController;

// The narrow column of icon buttons that stands in for the sidebar while a master-data tab is
// active in the wide window.
class MastersIconRail : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 76;

    MastersIconRail(AppContext& context, WorkspaceController& workspace, QWidget* parent);

    void setActiveType(std::optional<WorkspaceTabType> type);
    // The active button's label, or empty.
    QString activeLabel() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    WorkspaceController& workspace_;
    std::optional<WorkspaceTabType> active_;
    QVBoxLayout* layout_;
};

// The top of the wide window while the report hub is active: the product, three destinations, the
// hub's search, the theme switch and the operator menu.
class ReportHubTopNav : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;

    ReportHubTopNav(AppContext& context, WorkspaceController& workspace, QWidget* parent);

    // The signed-in operator's name, or none while it is not known.
    void setOperatorName(const std::optional<QString>& name);
    QLineEdit* searchField() const { return search_; }
    QToolButton* operatorMenuButton() const { return avatar_; }
    QString avatarText() const;

    // The avatar's letter: the first character of the name in capitals, "?" without one.
    static QString initialOf(const std::optional<QString>& name);

signals:
    void changeOwnPinRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppContext& context_;
    WorkspaceController& workspace_;
    std::optional<QString> operatorName_;
    StyledLabel* product_;
    QWidget* items_;
    QLineEdit* search_;
    QToolButton* theme_;
    QToolButton* avatar_;
};

// The top of the narrow window: the drawer's menu button, the company and sign-out.
class MobileTopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    MobileTopBar(AppContext& context, CompanyScope& scope, QWidget* parent);

    QToolButton* menuButton() const { return menu_; }

signals:
    void menuRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    AppContext& context_;
    CompanyScope& scope_;
    QToolButton* menu_;
    StyledLabel* company_;
    QToolButton* signOut_;
};
