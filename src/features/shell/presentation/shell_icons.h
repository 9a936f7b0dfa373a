#pragma once

#include <QColor>
#include <QIcon>

// The few line icons of the shell's own buttons, drawn so that they look the same everywhere.
enum class ShellIcon { search, translate, darkMode, lightMode, menu, logout };

QIcon shellIcon(ShellIcon icon, const QColor& color, int size = 18);
