#include "core/keyboard/enter_presses_buttons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

void EnterPressesButtons::install(QObject* owner) { QCoreApplication::instance()->installEventFilter(new EnterPressesButtons(owner)); }

bool EnterPressesButtons::isEnterForButton(const QObject* watched, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // With Ctrl, Alt, Shift or Meta the key is a shortcut's (Ctrl+Enter posts a voucher).
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const auto* button = qobject_cast<const QAbstractButton*>(watched);
    const bool pushes = qobject_cast<const QPushButton*>(watched) || qobject_cast<const QToolButton*>(watched);
    return pushes && button->isEnabled() && button->isVisible();
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnterForButton(watched, key)) return false;
    if (type == QEvent::ShortcutOverride) {
        // The focused button has the key before any shortcut of its window, as it has Space.
        key->accept();
        return true;
    }
    QKeyEvent space(type, Qt::Key_Space, key->modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "), key->isAutoRepeat(),
                    static_cast<quint16>(key->count()));
    QCoreApplication::sendEvent(watched, &space);
    return true;
}
