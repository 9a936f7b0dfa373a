#pragma once

#include <QString>

// Text a user typed or that came from outside (a name, a narration, a file name, an answer from a
// server), made ready for the places where Qt would read something in it that is not text.
namespace literal_text {

// A tool tip is drawn as rich text whenever its text looks like markup (a tag in its first line,
// or "&lt;"): such a text is escaped inside rich text of its own, every space and line kept, so
// `<i>Cheap</i> & Sons` shows those very characters. Any other text is left as it is.
QString toolTip(const QString& text);

// A button, a tab or a group's title takes an ampersand for the mark of its shortcut key: each one
// is doubled, so "Cheap & Sons" keeps its ampersand and underlines nothing.
QString mnemonicFree(const QString& text);

// A window's title takes "[*]" for the place of its unsaved-changes mark: each one is doubled, so
// a title made of a typed name shows it as typed.
QString windowTitle(const QString& text);

}  // namespace literal_text
