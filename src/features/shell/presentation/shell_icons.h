#pragma once

#include <QColor>
#include <QIcon>

// The few line icons of the shell's own buttons and of the screens' icon-only buttons, drawn so
// that they look the same everywhere and never fall back to a font's missing-glyph box.
enum class ShellIcon { search, translate, darkMode, lightMode, menu, logout, archive, edit, deactivate, file, download, remove, history };

QIcon shellIcon(ShellIcon icon, const QColor& color, int size = 18);
