#pragma once

#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

// One open tab. The title is what the opener passed; it belongs to the value but is shown nowhere:
// the strip and the status bar name the tab by its type's label.
struct WorkspaceTab {
    QString id;
    QString title;
    WorkspaceTabType type = WorkspaceTabType::dashboard;

    bool operator==(const WorkspaceTab&) const = default;
    QString toString() const;
};

size_t qHash(const WorkspaceTab& tab, size_t seed = 0);

// The open tabs in the order they were opened, and the active one.
struct WorkspaceState {
    std::vector<WorkspaceTab> tabs;
    std::optional<QString> activeId;

    bool operator==(const WorkspaceState&) const = default;
    // The tab whose id is the active id, or none.
    const WorkspaceTab* activeTab() const;
};

// Opens, closes, cycles and activates the workspace's tabs. It outlives sign-outs and company
// switches: the shell shown again shows the same tabs with fresh screens. Every operation replaces
// the whole state and says so.
class WorkspaceController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const WorkspaceState& state() const { return state_; }

    // The id of the tab active afterwards: a single-instance type re-activates its open tab.
    QString openNewTab(const QString& title, WorkspaceTabType type);
    void closeTab(const QString& id);
    void closeActiveTab();
    void cycleTab(bool forward);
    // No check is made that the id names an open tab.
    void setActive(const std::optional<QString>& id);

signals:
    void changed();

private:
    void replace(WorkspaceState next);

    WorkspaceState state_;
};
