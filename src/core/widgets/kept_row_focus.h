#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The keyboard's place in a list whose rows are rebuilt from fresh data. Remembered before the
// rows are taken out, it goes back to the same control in the new rows; when that row is gone
// (deleted, deactivated) to the control of the same kind in the row that took its place, or the
// row before it when it was the last; and to `fallback` when no such row is left. A control is
// known by the object names on its way up from the list, so a row's control stays the same across
// rebuilds, and its kind is that path with the numbers (the rows' ids) left out.
class KeptRowFocus {
public:
    // What a widget on that way is known by.
    using Name = std::function<QString(const QWidget*)>;

    // Widgets known by their object names.
    KeptRowFocus();
    // Widgets known by `name`, for rows that share one object name and tell their ids apart
    // otherwise.
    explicit KeptRowFocus(Name name);
    // A widget's object name, followed by its `property` where it has one (a row's id).
    static Name byProperty(const char* property);

    // Notes where the keyboard is, when it is on a control inside `list`.
    void remember(const QWidget* list, const QWidget* fallback);
    // Notes `control` in `list` as where the keyboard is, though the control is about to be
    // disabled while its action runs, which passes the focus on: the next rebuild gives the
    // keyboard back as if it had stayed there.
    void hold(const QWidget* list, QWidget* control);
    // Forgets the place noted: the keyboard is no longer the list's to give back.
    void forget();
    // Whether a place was noted for the keyboard to go back to.
    bool isKeeping() const { return !path_.isEmpty(); }
    // Asks for the keyboard to go to the control at `path` once a rebuild shows it (a row just
    // created), provided it still rests where the action left it: on nothing, on `fallback` or in
    // the list.
    void expect(const QString& path);
    // Gives the keyboard back after `list`'s rows were rebuilt, as described above. A disabled
    // control counts as gone.
    void restore(QWidget* list, QWidget* fallback);

private:
    QString pathIn(const QWidget* list, const QWidget* control) const;
    void note(const QWidget* list, QWidget* control);

    Name name_;
    // The control itself, which keeps the keyboard when the rebuild left it in place (a form).
    QPointer<QWidget> control_;
    QString path_;
    QStringList kind_;
    bool isExpected_ = false;
    bool isHeld_ = false;
};
