#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFrame;
class QPushButton;
class QVBoxLayout;
class QWidget;
class StyledLabel;

// The pieces a list screen is made of: a header with a title, an explanation and one action
// button; a scrolling list whose rows carry a "rowText" property for tests; and a form box
// outlined in the primary colour that ends in an error line and Cancel beside its action.
namespace screen_parts {

struct Header {
    StyledLabel* title;
    StyledLabel* explanation;
    QPushButton* action;
};
Header addHeader(QVBoxLayout* layout, QWidget* owner, const QString& actionName);

// Adds a scrolling area filling the rest of `layout`; gives the layout of its rows.
QVBoxLayout* addScrolledList(QVBoxLayout* layout, QWidget* owner);

// Takes every row out of `rows`, hiding each widget and deleting it later.
void clear(QVBoxLayout* rows);

// Heads the column of switches at the rows' end side with `text`, once above the rows; `inset` is
// how far the rows hold their switches from their end.
void addSwitchColumnHeading(QVBoxLayout* rows, QWidget* owner, const QString& text, int inset = 4);

// Whether the keyboard goes with `leaving` (a form that closes, rows rebuilt) unless `screen` gives
// it on: nothing holds it, `leaving` or a control inside it does, or only a widget around `screen`
// does, as the window's shell holds it when a control it held is hidden or disabled.
bool keyboardLeavesWith(const QWidget* screen, const QWidget* leaving);

// The keyboard that was on the control named `name` in a line just taken away goes to the control
// of that name in `line`, the one now in its place, or to `fallback` where `line` shows none.
void focusSameControlIn(QWidget* line, const QString& name, QWidget* fallback);

// Gives the keyboard to the control named `name` in the rows `list` shows, if there is one: rows
// taken out stand hidden until they are deleted, under the same names.
bool focusShownChild(QWidget* list, const QString& name);

// Scrolls the scroll area around each of `inOrder` so that it shows, `margin` pixels clear of the
// view's edges, once the layouts have placed them (a message or a preview just made lies below a
// long form): one after the other, so that where not all fit the last one wins.
void revealOnceLaidOut(const QList<QWidget*>& inOrder, int margin);

// The "rowText" of each row of `rows`, in order.
QStringList rowTexts(const QVBoxLayout* rows);

// Outlines `form` in the theme's primary colour under the object name `name`.
void outlineForm(QFrame* form, const QString& name);

// The form's error line, hidden while empty.
StyledLabel* addFormError(QVBoxLayout* layout, QWidget* form);
void setFormError(StyledLabel* error, const QString& text);

// Cancel (running `onCancel`) and the form's action button, named `actionName`, at the end side.
QPushButton* addFormActions(QVBoxLayout* layout, QWidget* form, const QString& cancelText, std::function<void()> onCancel,
                            const QString& actionName);

}  // namespace screen_parts
