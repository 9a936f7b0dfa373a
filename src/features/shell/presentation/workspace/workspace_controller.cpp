/*
 * Turns each tab operation into a new WorkspaceState that replaces the old one whole. Opening,
 * closing and activating build a changed copy and hand it to replace(), which stores it and emits
 * changed(). Cycling and re-activating go through setActive().
 */
#include "features/shell/presentation/workspace/workspace_controller.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

QString WorkspaceTab::toString() const {
    return QStringLiteral("WorkspaceTab(id: %1, title: %2, type: WorkspaceTabType.%3)")
        .arg(id, title, workspaceTabTypeName(type));
}

size_t qHash(const WorkspaceTab& tab, size_t seed) {
    return qHashMulti(seed, tab.id, tab.title, static_cast<int>(tab.type));
}

// Points into tabs, so the result holds only until the state is replaced.
const WorkspaceTab* WorkspaceState::activeTab() const {
    if (!activeId) return nullptr;
    const auto found = std::find_if(tabs.begin(), tabs.end(), [&](const WorkspaceTab& t) { return t.id == *activeId; });
    return found == tabs.end() ? nullptr : &*found;
}

QString WorkspaceController::openNewTab(const QString& title, WorkspaceTabType type) {
    if (isSingleInstance(type)) {
        for (const WorkspaceTab& tab : state_.tabs) {
            if (tab.type != type) continue;
            // Copied because setActive replaces state_, and with it the tab this loop refers to.
            const QString id = tab.id;
            setActive(id);
            return id;
        }
    }
    WorkspaceState next = state_;
    WorkspaceTab tab{QUuid::createUuid().toString(QUuid::WithoutBraces), title, type};
    next.tabs.push_back(tab);
    next.activeId = tab.id;
    replace(std::move(next));
    return tab.id;
}

void WorkspaceController::closeTab(const QString& id) {
    WorkspaceState next;
    std::copy_if(state_.tabs.begin(), state_.tabs.end(), std::back_inserter(next.tabs),
                 [&](const WorkspaceTab& t) { return t.id != id; });
    // Closing the active tab activates the last one left, not its neighbour: with A, B, C open and
    // A active, C follows. With no tab left, activeId stays empty.
    if (state_.activeId == id) {
        if (!next.tabs.empty()) next.activeId = next.tabs.back().id;
    } else {
        next.activeId = state_.activeId;
    }
    replace(std::move(next));
}

void WorkspaceController::closeActiveTab() {
    // The argument refers into state_, so closeTab must finish with it before calling replace.
    if (state_.activeId) closeTab(*state_.activeId);
}

void WorkspaceController::cycleTab(bool forward) {
    const auto& tabs = state_.tabs;
    if (tabs.empty()) return;
    const auto at = std::find_if(tabs.begin(), tabs.end(), [&](const WorkspaceTab& t) { return t.id == state_.activeId; });
    if (at == tabs.end()) {
        setActive(tabs.front().id);
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(tabs.size());
    // Adding count keeps the remainder from going negative: back from 0 of 3 gives (0 - 1 + 3) % 3
    // = 2.
    const std::ptrdiff_t position = ((at - tabs.begin()) + (forward ? 1 : -1) + count) % count;
    setActive(tabs[static_cast<std::size_t>(position)].id);
}

void WorkspaceController::setActive(const std::optional<QString>& id) {
    WorkspaceState next = state_;
    next.activeId = id;
    replace(std::move(next));
}

void WorkspaceController::replace(WorkspaceState next) {
    // Stored before the signal, so a directly connected slot already reads the new state.
    state_ = std::move(next);
    emit changed();
}
