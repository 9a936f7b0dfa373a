#pragma once

#include "core/theme/text_style.h"

#include <QLabel>

#include <functional>

class AppTheme;

// A label that takes its font and colour from a text style of the window's theme, and takes them
// again whenever the theme changes.
class StyledLabel : public QLabel {
    Q_OBJECT

public:
    using StylePicker = std::function<TextStyle(const AppTheme&)>;

    StyledLabel(StylePicker picker, QWidget* parent);
    StyledLabel(const QString& text, StylePicker picker, QWidget* parent);

    void setStylePicker(StylePicker picker);
    // Applies the current theme's style now.
    void restyle();

protected:
    bool event(QEvent* event) override;

private:
    void alignToLayout();

    StylePicker picker_;
    bool alignsToLayout_ = false;
};

// Common pickers.
namespace TextStyles {
StyledLabel::StylePicker body();
StyledLabel::StylePicker bodyStrong();
StyledLabel::StylePicker secondary();
StyledLabel::StylePicker heading();
StyledLabel::StylePicker labelMedium();
StyledLabel::StylePicker labelSmall();
StyledLabel::StylePicker danger();
}  // namespace TextStyles
