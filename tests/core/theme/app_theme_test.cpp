#include "core/theme/app_theme.h"
#include "support/test_ui_scope.h"

#include <gtest/gtest.h>

TEST(AppTheme, BlendingRunsFromOneThemeToTheOtherIncludingBothExtensions) {
    const AppTheme light = AppTheme::light();
    const AppTheme dark = AppTheme::dark();
    EXPECT_EQ(AppTheme::lerp(light, dark, 0.0), light);
    const AppTheme end = AppTheme::lerp(light, dark, 1.0);
    EXPECT_EQ(end.scheme().primary, dark.scheme().primary);
    EXPECT_EQ(end.semantic(), dark.semantic());
    EXPECT_EQ(end.typography().body.color, dark.typography().body.color);

    const AppTheme middle = AppTheme::lerp(light, dark, 0.5);
    const QColor expectedDanger = lerpColor(light.semantic().danger, dark.semantic().danger, 0.5);
    EXPECT_EQ(middle.semantic().danger, expectedDanger);
    EXPECT_NE(middle.semantic().danger, light.semantic().danger);
    EXPECT_NE(middle.typography().figure.color, light.typography().figure.color);
    EXPECT_NE(middle.windowBackground(), dark.windowBackground());
}

TEST(AppTheme, ExtensionsBlendWithThemselvesWhenTheOtherThemeHasNone) {
    const AppSemanticColors colors = AppSemanticColors::dark();
    EXPECT_EQ(colors.lerp(nullptr, 0.5), colors);
    const AppTypography typography = AppTheme::light().typography();
    EXPECT_EQ(typography.lerp(nullptr, 0.7), typography);
}

TEST(AppTheme, WidgetsOutsideAnyWindowScopeGetTheLightColours) {
    QWidget loose;
    EXPECT_EQ(AppTheme::of(&loose).semantic(), AppSemanticColors::light());
    TestUiScope scope(AppTheme::dark());
    QWidget inside(&scope);
    EXPECT_EQ(AppTheme::of(&inside).semantic(), AppSemanticColors::dark());
}
