#include "core/widgets/styled_label.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

StyledLabel::StyledLabel(StylePicker picker, QWidget* parent) : QLabel(parent), picker_(std::move(picker)) {
    restyle();
}

StyledLabel::StyledLabel(const QString& text, StylePicker picker, QWidget* parent)
    : StyledLabel(std::move(picker), parent) {
    setText(text);
}

void StyledLabel::setStylePicker(StylePicker picker) {
    picker_ = std::move(picker);
    restyle();
}

void StyledLabel::restyle() {
    if (!picker_) return;
    const TextStyle style = picker_(AppTheme::of(this));
    setFont(style.font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Disabled, QPalette::WindowText, style.color);
    setPalette(p);
}

void StyledLabel::alignToLayout() {
    // A label of its own would align a Latin name to the left even in a right-to-left window;
    // text placed at the start follows the window's direction instead. Centred or trailing
    // labels keep what they were given.
    const Qt::Alignment horizontal = alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
    const bool atStart = horizontal == Qt::AlignLeft || horizontal == (Qt::AlignLeft | Qt::AlignAbsolute) ||
                         horizontal == (Qt::AlignRight | Qt::AlignAbsolute);
    if (!atStart || (horizontal != Qt::AlignLeft && !alignsToLayout_)) return;
    alignsToLayout_ = true;
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(start | Qt::AlignAbsolute | (alignment() & Qt::AlignVertical_Mask));
}

bool StyledLabel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) {
        restyle();
        alignToLayout();
    }
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Polish) alignToLayout();
    return QLabel::event(event);
}

namespace TextStyles {

StyledLabel::StylePicker body() {
    return [](const AppTheme& t) { return t.typography().body; };
}
StyledLabel::StylePicker bodyStrong() {
    return [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        return s;
    };
}
StyledLabel::StylePicker secondary() {
    return [](const AppTheme& t) { return t.typography().secondary; };
}
StyledLabel::StylePicker heading() {
    return [](const AppTheme& t) { return t.textTheme().titleLarge; };
}
StyledLabel::StylePicker labelMedium() {
    return [](const AppTheme& t) { return t.textTheme().labelMedium; };
}
StyledLabel::StylePicker labelSmall() {
    return [](const AppTheme& t) { return t.textTheme().labelSmall; };
}
StyledLabel::StylePicker danger() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().danger); };
}

}  // namespace TextStyles
