#include "core/theme/app_theme.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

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

// A focused button shows its focus by its border alone: inside the border it looks exactly as it
// does without the focus, with no second box drawn around its label. Likewise a tick box's label.
TEST(AppTheme, AFocusedButtonOrTickBoxDrawsNoBoxAroundItsLabel) {
    for (const bool dark : {false, true}) {
        for (const bool isTickBox : {false, true}) {
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            TestUiScope window(theme);
            window.setPalette(theme.palette());
            window.setStyleSheet(theme.styleSheet());
            auto* layout = new QVBoxLayout(&window);
            QWidget* focused = isTickBox ? static_cast<QWidget*>(new QCheckBox(QStringLiteral("Show closed ledgers"), &window))
                                         : new QPushButton(QStringLiteral("Post anyway"), &window);
            QWidget* other = new QPushButton(QStringLiteral("Elsewhere"), &window);
            layout->addWidget(focused);
            layout->addWidget(other);
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            other->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
            const QImage plain = focused->grab().toImage();
            // The style draws its own focus box only after focus has moved by the keyboard.
            QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
            const QImage withFocus = focused->grab().toImage();
            ASSERT_EQ(plain.size(), withFocus.size());
            if (const QString shots = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
                withFocus.save(QStringLiteral("%1/focused_%2_en_%3.png")
                                   .arg(shots, isTickBox ? QStringLiteral("tick_box") : QStringLiteral("button"),
                                        dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
            // A button's border is 2 px and rounds its corners; a tick box shows its focus on its square only.
            const int square = isTickBox ? 24 : 0;
            const QRect inside = isTickBox ? QRect(square, 0, plain.width() - square, plain.height())
                                           : QRect(QPoint(0, 0), plain.size()).adjusted(6, 6, -6, -6);
            int differing = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) differing += plain.pixel(x, y) != withFocus.pixel(x, y);
            }
            EXPECT_EQ(differing, 0) << (isTickBox ? "tick box" : "button") << (dark ? " in the dark theme" : " in the light theme");
        }
    }
}

namespace {

// The relative luminance of a colour, as contrast ratios for text are reckoned.
double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between a drawn button's label and its fill: the fill is the button's commonest
// colour inside its border, the label the pixel that stands furthest from it.
double labelContrast(QPushButton& button) {
    const QImage picture = button.grab().toImage();
    const QRect inside = picture.rect().adjusted(4, 4, -4, -4);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
    }
    const QRgb fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    double furthest = 1.0;
    for (const auto& [colour, count] : counts) furthest = std::max(furthest, contrast(colour, fill));
    return furthest;
}

}  // namespace

// The tan buttons of the dark theme, filled or a chosen segment of a switch, carry labels that
// read at 4.5:1 at least against their fill.
TEST(AppTheme, LabelsOnTheDarkThemesFilledButtonsStandOutFromTheirFill) {
    TestUiScope scope(AppTheme::dark());
    scope.setStyleSheet(scope.theme().styleSheet());
    scope.setFont(scope.theme().typography().body.font());
    QPushButton filled(QStringLiteral("Post (Ctrl+Enter)"), &scope);
    filled.setAutoDefault(false);
    QPushButton segment(QStringLiteral("Dr"), &scope);
    segment.setProperty("variant", QStringLiteral("segment"));
    segment.setCheckable(true);
    segment.setChecked(true);
    segment.move(0, 60);
    scope.show();
    filled.resize(filled.sizeHint());
    segment.resize(segment.sizeHint().expandedTo(QSize(60, 36)));
    EXPECT_GE(labelContrast(filled), 4.5);
    EXPECT_GE(labelContrast(segment), 4.5);
}
