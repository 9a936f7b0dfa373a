/*
 * Turns Enter, Space and a left click into a call of the row's action, and paints its focus and
 * hover. The key and mouse handlers call onActivate_ themselves; the focus, hover and scope
 * handlers ask for a repaint, and paintEvent works out the look from the state it finds. With an
 * empty onActivate_ the row still takes the focus, but has no hand cursor, hover or activation.
 */
#include "core/widgets/keyboard_row.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 12;
}

KeyboardRow::KeyboardRow(std::function<void()> onActivate, bool autofocus, QWidget* parent)
    : QWidget(parent), onActivate_(std::move(onActivate)), autofocus_(autofocus) {
    setFocusPolicy(Qt::StrongFocus);
    if (!onActivate_) return;
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

KeyboardRow::KeyboardRow(QWidget* child, std::function<void()> onActivate, bool autofocus, QWidget* parent)
    : KeyboardRow(std::move(onActivate), autofocus, parent) {
    auto* layout = new QVBoxLayout(this);
    // Margins as wide as the border keep the child from covering it.
    layout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    child->setParent(this);
    // Mouse events pass through the child to the row, so a click on the content counts as a click
    // on the row. Controls inside the child get no mouse events either.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(child);
}

void KeyboardRow::paintEvent(QPaintEvent*) {
    // At rest the row shows nothing of its own: the border it reserves is transparent. A row
    // marked "current" by its list (the line that Enter in a search field above it runs) is drawn
    // as a focused one while the focus stays in the field.
    const bool focused = hasFocus() || property("current").toBool();
    if (!focused && !hovered_) return;
    const QColor primary = AppTheme::of(this).scheme().primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 2-pixel pen, so the stroke runs from the widget's edge inwards and is not
    // cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    if (focused) {
        p.fillPath(path, withOpacity(primary, 0.06));
    } else if (hovered_) {
        p.fillPath(path, withOpacity(primary, 0.04));
    }
    p.setPen(QPen(focused ? primary : QColor(Qt::transparent), kBorderWidth));
    p.drawPath(path);
}

void KeyboardRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Repeats are left out so that a key held down runs the action once; they go on to QWidget
    // like any other key.
    if (onActivate_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        onActivate_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyboardRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void KeyboardRow::mouseReleaseEvent(QMouseEvent* event) {
    // The press is forgotten before the action runs. A release outside the row runs nothing, so
    // dragging off it cancels the click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        if (onActivate_) onActivate_();
    }
}

void KeyboardRow::enterEvent(QEnterEvent* event) {
    // Stays false for a row without an action, which isHovered() then reports too.
    hovered_ = static_cast<bool>(onActivate_);
    update();
    QWidget::enterEvent(event);
}

void KeyboardRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void KeyboardRow::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void KeyboardRow::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void KeyboardRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the focus on the first show alone; a row hidden and shown again leaves the keyboard
    // where it is.
    if (autofocus_ && !shownOnce_) setFocus(Qt::OtherFocusReason);
    shownOnce_ = true;
}

bool KeyboardRow::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) update();
    return QWidget::event(event);
}
