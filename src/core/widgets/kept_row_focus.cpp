#include "core/widgets/kept_row_focus.h"

#include <QApplication>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {

QString kindOf(const QString& path) {
    static const QRegularExpression number(QStringLiteral("\\d+"));
    return QString(path).replace(number, QStringLiteral("#"));
}

// Rows taken out stand hidden until they are deleted, under the same names; rows just added are
// not shown until the event loop runs.
bool isTakenOut(const QWidget* list, const QWidget* control) {
    for (const QWidget* w = control; w && w != list; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden)) return true;
    }
    return false;
}

QList<QWidget*> controlsOf(const QWidget* list) {
    QList<QWidget*> controls;
    for (QWidget* child : list->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus && !isTakenOut(list, child)) controls << child;
    }
    return controls;
}

// Shows the new row holding `control` at once, so it takes the keyboard now, before a second
// rebuild can come between.
void giveKeyboard(QWidget* list, QWidget* control) {
    QWidgetList unshown;
    for (QWidget* w = control; w && w != list; w = w->parentWidget()) unshown.prepend(w);
    for (QWidget* w : unshown) w->show();
    control->setFocus(Qt::OtherFocusReason);
}

}  // namespace

KeptRowFocus::KeptRowFocus() : KeptRowFocus([](const QWidget* w) { return w->objectName(); }) {}

KeptRowFocus::KeptRowFocus(Name name) : name_(std::move(name)) {}

KeptRowFocus::Name KeptRowFocus::byProperty(const char* property) {
    return [property](const QWidget* w) {
        const QVariant value = w->property(property);
        return value.isValid() ? w->objectName() + u'-' + value.toString() : w->objectName();
    };
}

QString KeptRowFocus::pathIn(const QWidget* list, const QWidget* control) const {
    QStringList names;
    for (const QWidget* w = control; w && w != list; w = w->parentWidget()) names.prepend(name_(w));
    return names.join(u'/');
}

void KeptRowFocus::remember(const QWidget* list, const QWidget* fallback) {
    if (isHeld_) return;
    // The window's own focus, which it keeps while a dialog just closed has not yet handed the
    // activation back.
    QWidget* focus = list->window()->focusWidget();
    const bool isInList = focus && list->isAncestorOf(focus) && !isTakenOut(list, focus);
    if (isExpected_) {
        // The user has gone on elsewhere before the row came: it takes nothing from them.
        if (focus && focus != fallback && !isInList) forget();
        return;
    }
    if (isInList) note(list, focus);
}

void KeptRowFocus::hold(const QWidget* list, QWidget* control) {
    forget();
    note(list, control);
    isHeld_ = true;
}

void KeptRowFocus::note(const QWidget* list, QWidget* control) {
    control_ = control;
    path_ = pathIn(list, control);
    kind_.clear();
    for (const QWidget* other : controlsOf(list)) {
        if (const QString path = pathIn(list, other); kindOf(path) == kindOf(path_)) kind_ << path;
    }
}

void KeptRowFocus::expect(const QString& path) {
    forget();
    path_ = path;
    isExpected_ = !path.isEmpty();
}

void KeptRowFocus::forget() {
    control_.clear();
    path_.clear();
    kind_.clear();
    isExpected_ = false;
    isHeld_ = false;
}

void KeptRowFocus::restore(QWidget* list, QWidget* fallback) {
    if (path_.isEmpty()) return;
    const QList<QWidget*> controls = controlsOf(list);
    const auto at = [&](const QString& path) -> QWidget* {
        for (QWidget* control : controls) {
            if (control->isEnabled() && pathIn(list, control) == path) return control;
        }
        return nullptr;
    };
    if (isExpected_) {
        QWidget* expected = at(path_);
        // Not shown yet: the next rebuild may show it.
        if (!expected) return;
        giveKeyboard(list, expected);
    } else if (control_ && !isTakenOut(list, control_)) {
        if (!control_->hasFocus()) control_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* same = at(path_)) {
        giveKeyboard(list, same);
    } else {
        // The row is gone: the next of its kind, else the one before, else the fallback.
        const qsizetype index = kind_.indexOf(path_);
        QWidget* neighbour = nullptr;
        for (qsizetype i = index + 1; !neighbour && i < kind_.size(); ++i) neighbour = at(kind_[i]);
        for (qsizetype i = index - 1; !neighbour && i >= 0; --i) neighbour = at(kind_[i]);
        if (neighbour) giveKeyboard(list, neighbour);
        else if (fallback) fallback->setFocus(Qt::OtherFocusReason);
    }
    forget();
}
