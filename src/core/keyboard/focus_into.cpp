#include "core/keyboard/focus_into.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool takesTyping(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    return qobject_cast<const QComboBox*>(widget) != nullptr;
}

// A screen that shows its fields once its data has loaded holds the focus itself until then; the
// first field takes it as it is shown, unless the user has moved the focus on meanwhile.
class FocusWhenFieldShows : public QObject {
public:
    explicit FocusWhenFieldShows(QWidget* screen) : QObject(screen), screen_(screen) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !screen_->isAncestorOf(static_cast<QWidget*>(watched))) return false;
        // The window's focus, or where it returns once a dialog over it closes.
        if (screen_->window()->focusWidget() != screen_) {
            deleteLater();
            return false;
        }
        if (QWidget* field = firstFieldOf(screen_)) {
            field->setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* screen_;
};

}  // namespace

QWidget* firstFieldOf(QWidget* screen) {
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (!screen->isAncestorOf(w)) continue;
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(screen);
        if (reachable && takesTyping(w)) return w;
    }
    return nullptr;
}

void focusInto(QWidget* screen) {
    if (QWidget* field = firstFieldOf(screen)) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    screen->setFocus(Qt::OtherFocusReason);
    if (!screen->findChild<FocusWhenFieldShows*>(QString(), Qt::FindDirectChildrenOnly)) new FocusWhenFieldShows(screen);
}
