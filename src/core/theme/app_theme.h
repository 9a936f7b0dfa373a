#pragma once

#include "core/theme/app_semantic_colors.h"
#include "core/theme/app_typography.h"

#include <QPalette>
#include <QString>

class QWidget;

// The colour roles of one theme.
struct AppColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor background;
    QColor onBackground;

    bool operator==(const AppColorScheme&) const = default;
};

// The text roles every screen draws from, besides the program's own typography.
struct AppTextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    bool operator==(const AppTextTheme&) const = default;
};

// One complete theme: a warm brown-gold primary on neutral surfaces, flat components with clear
// focus outlines, compact for keyboard work. Light and dark share the structure.
class AppTheme {
public:
    static AppTheme light();
    static AppTheme dark();

    // The theme at fraction `t` of the way from `a` to `b`: colours, both extensions and the
    // text roles blend; used while the theme change animates.
    static AppTheme lerp(const AppTheme& a, const AppTheme& b, double t);

    // The theme of the window that holds `widget`, or the light theme outside any window scope.
    static const AppTheme& of(const QWidget* widget);

    bool isDark() const { return isDark_; }
    const AppColorScheme& scheme() const { return scheme_; }
    const QColor& tint() const { return tint_; }
    const QColor& panel() const { return panel_; }
    const QColor& windowBackground() const { return windowBackground_; }
    const AppTypography& typography() const { return typography_; }
    const AppSemanticColors& semantic() const { return semantic_; }
    const AppTextTheme& textTheme() const { return textTheme_; }

    QPalette palette() const;
    // The look of the standard controls: fields, buttons, drop-downs, scroll bars, tooltips.
    QString styleSheet() const;

    bool operator==(const AppTheme&) const = default;

private:
    static AppTheme build(bool isDark, const AppColorScheme& scheme, const QColor& tint, const QColor& panel,
                          const QColor& windowBackground, const AppSemanticColors& semantic);
    static AppTextTheme textThemeFor(const QColor& primaryText, const QColor& secondaryText,
                                     const AppTypography& typography);

    bool isDark_ = false;
    AppColorScheme scheme_;
    QColor tint_;
    QColor panel_;
    QColor windowBackground_;
    AppTypography typography_;
    AppSemanticColors semantic_;
    AppTextTheme textTheme_;
};

QColor withOpacity(QColor color, double opacity);
