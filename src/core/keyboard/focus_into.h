#pragma once

class QWidget;

// The field a keyboard user starts typing in when `screen` opens: the first control in its Tab
// order that takes typing or a choice (a text, number or date field, a drop-down), enabled and not
// hidden inside it; none when the screen has no such field.
QWidget* firstFieldOf(QWidget* screen);

// Gives the keyboard to what `screen` shows: its first field, or the screen itself where it has
// none, so that the next key acts on the screen in front and not on whatever opened it. A screen
// whose fields come with its data keeps the focus until its first field is shown, which then takes
// it, unless the focus has moved elsewhere meanwhile.
void focusInto(QWidget* screen);
