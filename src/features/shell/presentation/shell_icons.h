#pragma once

#include <QColor>
#include <QIcon>

// The few line icons of the shell's own buttons and of the screens' icon-only buttons, drawn so
// that they look the same everywhere and never fall back to a font's missing-glyph box.
enum class ShellIcon { search, translate, darkMode, lightMode, menu, logout, archive, edit, deactivate, file, download, remove, history, clear };

QIcon shellIcon(ShellIcon icon, const QColor& color, int size = 18);

class QLineEdit;

// Gives a search field its search mark at the start and a clear button at the end, both drawn in
// `color`; called again at each change of theme, it draws them anew. The clear button is the
// program's own: the style's is a picture of one colour whatever the theme, lost on a dark field.
// It shows while the field holds text and empties it as the user's own editing would.
void dressSearchField(QLineEdit* field, const QColor& color);
