#pragma once

#include "data/db/enums.h"
#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QString>
#include <Qt>

#include <optional>
#include <vector>

// Which of the wide window's navigation layouts goes with the active tab.
enum class NavModel { sidebar, mastersRail, reportHubTopNav };

NavModel navModelFor(std::optional<WorkspaceTabType> activeType);

// Whether a role (none while it is not known) may open a tab of this type from the shell's keys,
// command list and sidebar. Only the analysis screens are tied to a role; every other type is open
// to all, and the content view's gate stands behind every way in.
bool canOpen(std::optional<OperatorRole> role, WorkspaceTabType type);

// One entry of the shell's key map.
struct ShellShortcut {
    enum class Effect { openPalette, openTab, switchCompany, switchUser, closeTab, nextTab, previousTab };

    int key = 0;
    Qt::KeyboardModifiers modifiers;
    Effect effect = Effect::openPalette;
    // For openTab: the type and its English title.
    std::optional<WorkspaceTabType> type;
    QString title;

    // The key text in the program's spelling, e.g. "Ctrl+Alt+Shift+C".
    QString keyText() const;
    // Exactly these keys held: Ctrl, Alt, Shift and Meta must match, either side of the keyboard.
    bool matches(int key, Qt::KeyboardModifiers modifiers) const;
};

// The key map for a role, in its order; entries the role may not use are absent.
std::vector<ShellShortcut> shellShortcutsFor(std::optional<OperatorRole> role);

// The key text that opens a tab of this type, whatever the role, as menus show it beside the
// type; none for a type without a key.
std::optional<QString> shortcutTextFor(WorkspaceTabType type);
// The key text of the first entry with this effect.
QString shortcutTextFor(ShellShortcut::Effect effect);
