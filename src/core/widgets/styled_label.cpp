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

bool StyledLabel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) restyle();
    if (event->type() == QEvent::ParentChange) restyle();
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
