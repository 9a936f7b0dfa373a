#include "core/theme/app_theme.h"
#include "support/colour_contrast.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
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
            // Taken from the window, so the pictures show the control on the window's own background.
            const QImage plain = window.grab(focused->geometry()).toImage();
            // The style draws its own focus box only after focus has moved by the keyboard.
            QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
            const QImage withFocus = window.grab(focused->geometry()).toImage();
            ASSERT_EQ(plain.size(), withFocus.size());
            // A tick box's label is in the theme's text colour, the light one on the dark theme.
            if (isTickBox) EXPECT_EQ(focused->palette().color(QPalette::WindowText), theme.scheme().onSurface) << (dark ? "dark" : "light");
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

// A chip whose panel is open keeps an outline while the keyboard works in the panel; the chip that
// has the focus must still be told from it at a glance, and neither moves its label.
TEST(AppTheme, AFocusedChipIsToldFromAChipWhosePanelIsOpen) {
    for (const bool dark : {false, true}) {
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        TestUiScope window(theme);
        window.setPalette(theme.palette());
        window.setStyleSheet(theme.styleSheet());
        auto* layout = new QHBoxLayout(&window);
        QPushButton* chips[3];
        for (QPushButton*& chip : chips) {
            chip = new QPushButton(QStringLiteral("New Unit"), &window);
            chip->setProperty("variant", QStringLiteral("text"));
            layout->addWidget(chip);
        }
        QPushButton* open = chips[0];
        QPushButton* focused = chips[1];
        QPushButton* resting = chips[2];
        open->setProperty("open", true);
        open->style()->unpolish(open);
        open->style()->polish(open);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
        const QImage openLook = window.grab(open->geometry()).toImage();
        const QImage focusedLook = window.grab(focused->geometry()).toImage();
        ASSERT_EQ(openLook.size(), focusedLook.size());
        EXPECT_NE(openLook, focusedLook) << "the focused chip looks like the open one" << (dark ? " in the dark theme" : " in the light theme");
        EXPECT_EQ(focused->size(), resting->size());
        EXPECT_EQ(focused->sizeHint(), resting->sizeHint());
    }
}

namespace {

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
    for (const auto& [colour, count] : counts) furthest = std::max(furthest, contrastRatio(colour, fill));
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

// A filled button that cannot be pressed is plainly fainter than one that can, yet its label still
// reads at 4.5:1 against its fill, in the light theme and in the dark.
TEST(AppTheme, ADisabledFilledButtonKeepsAReadableLabel) {
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        SCOPED_TRACE(theme.isDark() ? "dark" : "light");
        auto scope = TestUiScope::dressed(theme, QLocale(QLocale::English), QSize(320, 120));
        scope->setFont(theme.typography().body.font());
        QPushButton enabled(QStringLiteral("Close Year\u2026"), scope.get());
        QPushButton disabled(QStringLiteral("Close Year\u2026"), scope.get());
        for (QPushButton* button : {&enabled, &disabled}) button->setAutoDefault(false);
        disabled.setEnabled(false);
        disabled.move(0, 60);
        scope->show();
        for (QPushButton* button : {&enabled, &disabled}) button->resize(button->sizeHint());
        EXPECT_GE(labelContrast(disabled), 4.5);
        const QImage on = enabled.grab().toImage(), off = disabled.grab().toImage();
        const QPoint fillAt(6, on.height() / 2);
        EXPECT_GE(contrastRatio(on.pixel(fillAt), off.pixel(fillAt)), 1.5)
            << std::hex << on.pixel(fillAt) << " enabled, " << off.pixel(fillAt) << " disabled";
    }
}

// Sliders and progress bars take the theme's primary colour for their filled part and handle: no
// pixel of them is the platform's blue.
TEST(AppTheme, SlidersAndProgressBarsAreDrawnInThePrimaryColour) {
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        SCOPED_TRACE(theme.isDark() ? "dark" : "light");
        auto scope = TestUiScope::dressed(theme, QLocale(QLocale::English), QSize(320, 120));
        QSlider slider(Qt::Horizontal, scope.get());
        slider.setRange(-100, 100);
        slider.setValue(20);
        slider.setGeometry(10, 10, 300, 30);
        QProgressBar bar(scope.get());
        bar.setTextVisible(false);
        bar.setValue(60);
        bar.setGeometry(10, 60, 300, 6);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        const QColor primary = theme.scheme().primary;
        for (QWidget* drawnWidget : {static_cast<QWidget*>(&slider), static_cast<QWidget*>(&bar)}) {
            SCOPED_TRACE(drawnWidget->metaObject()->className());
            const QImage drawn = drawnWidget->grab().toImage();
            int primaryPixels = 0, bluePixels = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    primaryPixels += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                                         std::abs(c.blue() - primary.blue()) < 24;
                    bluePixels += c.blue() > c.red() + 60;
                }
            }
            EXPECT_GE(primaryPixels, 100);
            EXPECT_EQ(bluePixels, 0);
        }
    }
}

// A slider fills its track from where its values start to its handle: from the left in English
// and from the right in Arabic, where its handle starts at the right. At its lowest value nothing
// is filled; at its highest the whole track is.
TEST(AppTheme, ASliderFillsFromWhereItsValuesStartInBothDirections) {
    const AppTheme theme = AppTheme::light();
    const QColor primary = theme.scheme().primary;
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Arabic)}) {
        SCOPED_TRACE(locale.name().toStdString());
        auto scope = TestUiScope::dressed(theme, locale, QSize(320, 80));
        QSlider slider(Qt::Horizontal, scope.get());
        slider.setRange(0, 100);
        slider.setGeometry(10, 10, 300, 30);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        // The share of the track's middle row, outside the handle, drawn in the primary colour.
        const auto filled = [&](int value) {
            slider.setValue(value);
            const QImage drawn = slider.grab().toImage();
            QStyleOptionSlider option;
            option.initFrom(&slider);
            option.orientation = Qt::Horizontal;
            option.minimum = slider.minimum();
            option.maximum = slider.maximum();
            option.sliderPosition = option.sliderValue = value;
            option.upsideDown = slider.invertedAppearance() != (slider.layoutDirection() == Qt::RightToLeft);
            const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
            int primaryPixels = 0, counted = 0;
            const int y = drawn.height() / 2;
            for (int x = 0; x < drawn.width(); ++x) {
                if (x >= handle.left() - 2 && x <= handle.right() + 2) continue;
                const QColor c = drawn.pixelColor(x, y);
                ++counted;
                primaryPixels += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) + std::abs(c.blue() - primary.blue()) < 24;
            }
            return double(primaryPixels) / counted;
        };
        EXPECT_LT(filled(0), 0.05) << "nothing filled at the lowest value";
        EXPECT_GT(filled(100), 0.85) << "the whole track filled at the highest";
    }
}

namespace {

// The square of a drawn tick box, and in it the commonest colour (the box's fill) and the colour
// that stands furthest from it (the tick, when one is drawn).
struct TickSquare {
    QImage picture;
    QRgb fill = 0;
    double markContrast = 1.0;
};

TickSquare tickSquareOf(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect square = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    // Taken from the whole window, so that what shows through the square is there too.
    QWidget* window = box.window();
    TickSquare out;
    out.picture = window->grab(square.translated(box.mapTo(window, QPoint(0, 0)))).toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the border and the rounded corners.
    const QRect inside = out.picture.rect().adjusted(3, 3, -3, -3);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[out.picture.pixel(x, y)];
    }
    out.fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    for (const auto& [colour, count] : counts) out.markContrast = std::max(out.markContrast, contrastRatio(colour, out.fill));
    return out;
}

// A test window dressed as the program dresses its own: the theme's palette, style sheet and ground.
void dressInTheme(QWidget& window, const AppTheme& theme) {
    window.setPalette(theme.palette());
    window.setStyleSheet(theme.styleSheet());
    window.setAutoFillBackground(true);
}

}  // namespace

// A tick box that cannot be changed still says whether it is ticked: its tick reads at 3:1 at
// least against its square, the unticked square looks otherwise, and the ticked one is not the
// coloured square of a box that can be changed.
TEST(AppTheme, ADisabledTickBoxStillShowsWhetherItIsTicked) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark theme" : "light theme");
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        TestUiScope window(theme);
        dressInTheme(window, theme);
        auto* layout = new QVBoxLayout(&window);
        const auto addBox = [&](bool ticked, bool enabled) {
            auto* box = new QCheckBox(&window);
            box->setChecked(ticked);
            box->setEnabled(enabled);
            layout->addWidget(box);
            return box;
        };
        QCheckBox* disabledTicked = addBox(true, false);
        QCheckBox* disabledUnticked = addBox(false, false);
        QCheckBox* enabledTicked = addBox(true, true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        const TickSquare ticked = tickSquareOf(*disabledTicked);
        const TickSquare unticked = tickSquareOf(*disabledUnticked);
        const TickSquare live = tickSquareOf(*enabledTicked);
        if (const QString shots = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
            window.grab().save(QStringLiteral("%1/disabled_tick_boxes_en_%2.png").arg(shots, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        EXPECT_GE(ticked.markContrast, 3.0);
        ASSERT_EQ(ticked.picture.size(), unticked.picture.size());
        // At least a tick's worth of the square reads clearly otherwise when unticked.
        int differing = 0;
        for (int y = 0; y < ticked.picture.height(); ++y) {
            for (int x = 0; x < ticked.picture.width(); ++x) differing += contrastRatio(ticked.picture.pixel(x, y), unticked.picture.pixel(x, y)) >= 3.0;
        }
        EXPECT_GE(differing, ticked.picture.width() * ticked.picture.height() / 10);
        EXPECT_LT(QColor(ticked.fill).hslSaturationF(), QColor(live.fill).hslSaturationF() / 2);
    }
}

// An unticked box's outline reads as one even line in both themes: clear against its square (3:1
// at least), and the same where the rounded corners meet the straight sides as along them, with no
// lighter or darker specks that make it look dotted.
TEST(AppTheme, AnUntickedBoxHasAnEvenClearOutline) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark theme" : "light theme");
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        TestUiScope window(theme);
        dressInTheme(window, theme);
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QCheckBox(&window);
        box->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(box);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const TickSquare square = tickSquareOf(*box);
        const QImage& picture = square.picture;
        const int side = picture.width();
        ASSERT_EQ(picture.height(), side);
        // Along each side, from where one corner's arc ends to where the next begins and a pixel
        // into each arc, the outline is the pixel of the outer band that stands furthest from the square.
        for (int edge = 0; edge < 4; ++edge) {
            SCOPED_TRACE("side " + std::to_string(edge));
            std::vector<QRgb> line;
            for (int t = 3; t <= side - 4; ++t) {
                QRgb strongest = square.fill;
                for (int depth = 0; depth < 3; ++depth) {
                    const QPoint at = edge == 0 ? QPoint(t, depth) : edge == 1 ? QPoint(side - 1 - depth, t) : edge == 2 ? QPoint(t, side - 1 - depth) : QPoint(depth, t);
                    const QRgb c = picture.pixel(at);
                    if (contrastRatio(c, square.fill) > contrastRatio(strongest, square.fill)) strongest = c;
                }
                line.push_back(strongest);
            }
            double weakest = 100, strongest = 1;
            for (const QRgb c : line) {
                weakest = std::min(weakest, contrastRatio(c, square.fill));
                strongest = std::max(strongest, contrastRatio(c, square.fill));
            }
            EXPECT_GE(weakest, 3.0) << "the outline is faint";
            EXPECT_LE(strongest / weakest, 1.1) << "the outline is uneven: from " << weakest << ":1 to " << strongest << ":1";
        }
    }
}

namespace {

// The weight class each script of `text` is drawn in with `font`, read from the drawn faces themselves.
std::map<QString, int> drawnWeights(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::map<QString, int> weights;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QByteArray os2 = run.rawFont().fontTable("OS/2");
        if (os2.size() < 6) continue;
        const int weight = (uchar(os2[4]) << 8) | uchar(os2[5]);
        weights[run.rawFont().familyName().contains(QLatin1String("Arabic")) ? QStringLiteral("arabic") : QStringLiteral("latin")] = weight;
    }
    return weights;
}

}  // namespace

// Arabic letters are drawn in the weight of the Latin letters beside them: regular beside regular,
// semi-bold beside semi-bold (captions, labels), bold beside bold. The Arabic face has no medium
// weight: beside medium Latin letters it keeps its regular.
TEST(AppTheme, ArabicLettersTakeTheWeightOfTheLatinBesideThem) {
    const AppTextTheme& text = AppTheme::light().textTheme();
    struct Case {
        const char* name;
        TextStyle style;
        int latin;
        int arabic;
    };
    for (const Case& c : {Case{"labelSmall", text.labelSmall, 600, 600}, Case{"bodySmall", text.bodySmall, 400, 400},
                          Case{"labelLarge", text.labelLarge, 600, 600}, Case{"labelMedium", text.labelMedium, 500, 400},
                          Case{"headlineLarge", text.headlineLarge, 700, 700}}) {
        SCOPED_TRACE(c.name);
        const std::map<QString, int> weights = drawnWeights(QStringLiteral("Save \u062D\u0641\u0638"), c.style.font());
        ASSERT_EQ(weights.size(), 2u);
        EXPECT_EQ(weights.at(QStringLiteral("latin")), c.latin);
        EXPECT_EQ(weights.at(QStringLiteral("arabic")), c.arabic);
    }
}

// A masked field shows one mark a character, each apart from the next, so the digits of a PIN
// typed can be counted at a glance in either language: a round dot large enough not to pass for a
// full stop, and the field no taller than a plain one beside it.
TEST(AppTheme, AMaskedFieldShowsEachCharacterAsASeparateMark) {
    for (const bool dark : {false, true}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            TestUiScope window(theme);
            window.setPalette(theme.palette());
            window.setStyleSheet(theme.styleSheet());
            window.setLayoutDirection(direction);
            auto* layout = new QVBoxLayout(&window);
            auto* field = new QLineEdit(&window);
            // Without the keyboard it draws no cursor among the marks.
            field->setFocusPolicy(Qt::NoFocus);
            field->setEchoMode(QLineEdit::Password);
            field->setText(QStringLiteral("1234"));
            layout->addWidget(field);
            auto* plain = new QLineEdit(QStringLiteral("1234"), &window);
            layout->addWidget(plain);
            window.resize(320, 120);
            window.show();
            EXPECT_EQ(field->height(), plain->height());
            const QImage picture = field->grab().toImage();
            const QColor ground = theme.scheme().surface;
            // The marks' ink, away from the field's border and rounded corners.
            std::vector<bool> ink(picture.width(), false);
            for (int x = 12; x < picture.width() - 12; ++x) {
                for (int y = 4; y < picture.height() - 4 && !ink[x]; ++y) {
                    const QColor c = picture.pixelColor(x, y);
                    ink[x] = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 150;
                }
            }
            std::vector<std::pair<int, int>> marks;
            for (int x = 0; x < int(ink.size()); ++x) {
                if (!ink[x]) continue;
                if (marks.empty() || marks.back().second != x - 1) marks.emplace_back(x, x);
                else marks.back().second = x;
            }
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (direction == Qt::RightToLeft ? ", right to left" : ", left to right"));
            ASSERT_EQ(marks.size(), 4u) << "the marks run together";
            for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GE(marks[i].first - marks[i - 1].second - 1, 2) << "gap before mark " << i + 1;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const int wide = marks[i].second - marks[i].first + 1;
                // As tall as wide: a dot, not a dash; measured over the same ink.
                int top = picture.height(), bottom = -1;
                for (int x = marks[i].first; x <= marks[i].second; ++x) {
                    for (int y = 4; y < picture.height() - 4; ++y) {
                        const QColor c = picture.pixelColor(x, y);
                        if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) <= 150) continue;
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
                EXPECT_GE(wide, 5) << "mark " << i + 1 << " is " << wide << " px wide";
                EXPECT_LE(std::abs((bottom - top + 1) - wide), 1) << "mark " << i + 1 << " is " << wide << " by " << bottom - top + 1;
            }
        }
    }
}

// Typed Arabic, Arabic-Indic digits and Latin text all sit in the middle of a field's box: the
// Arabic comes from the second face, whose taller lines once lifted it above the Latin's place.
// The words and figures here stand on their line, with nothing hanging below it.
TEST(AppTheme, TypedTextOfEitherScriptSitsInTheMiddleOfItsField) {
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"latin", QStringLiteral("Acme"), Qt::LeftToRight},
        {"latin digits", QStringLiteral("2345"), Qt::LeftToRight},
        {"arabic", QStringLiteral("\u062D\u0641\u0638"), Qt::RightToLeft},
        {"arabic-indic digits", QStringLiteral("\u0662\u0663\u0664\u0665"), Qt::LeftToRight},
        {"arabic-indic digits, right to left", QStringLiteral("\u0662\u0663\u0664\u0665"), Qt::RightToLeft},
        {"mixed", QStringLiteral("Save \u062D\u0641\u0638"), Qt::RightToLeft},
    };
    for (const bool dark : {false, true}) {
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light"));
            TestUiScope window(theme);
            window.setPalette(theme.palette());
            window.setStyleSheet(theme.styleSheet());
            window.setLayoutDirection(c.direction);
            auto* layout = new QVBoxLayout(&window);
            auto* field = new QLineEdit(&window);
            // Without the keyboard it draws no cursor, which would span the whole line.
            field->setFocusPolicy(Qt::NoFocus);
            field->setText(c.text);
            layout->addWidget(field);
            window.resize(320, 80);
            window.show();
            const QImage picture = field->grab().toImage();
            const QColor ground = theme.scheme().surface;
            // The glyphs' ink, inside the border and away from its rounded corners.
            int top = picture.height();
            int bottom = -1;
            for (int y = 2; y < picture.height() - 2; ++y) {
                for (int x = 12; x < picture.width() - 12; ++x) {
                    const QColor p = picture.pixelColor(x, y);
                    if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) + std::abs(p.blue() - ground.blue()) <= 150) continue;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            ASSERT_GE(bottom, top);
            const double inkMiddle = (top + bottom + 1) / 2.0;
            const double boxMiddle = picture.height() / 2.0;
            EXPECT_LE(std::abs(inkMiddle - boxMiddle), 1.5) << "ink " << top << ".." << bottom << " in a box " << picture.height() << " high";
        }
    }
}

// A switch's chosen segment is as tall and as wide as when it was not chosen: a line whose chosen
// side is the second would otherwise stand taller than one whose chosen side is the first.
TEST(AppTheme, ASwitchSegmentKeepsItsSizeWhenChosen) {
    for (const bool dark : {false, true}) {
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        TestUiScope window(theme);
        window.setStyleSheet(theme.styleSheet());
        auto* layout = new QHBoxLayout(&window);
        QPushButton* segments[2];
        for (QPushButton*& segment : segments) {
            segment = new QPushButton(QStringLiteral("Cr"), &window);
            segment->setCheckable(true);
            segment->setProperty("variant", QStringLiteral("segment"));
            layout->addWidget(segment);
        }
        segments[1]->setChecked(true);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(segments[1]->sizeHint(), segments[0]->sizeHint()) << (dark ? "dark" : "light");
    }
}

// Buttons of one row are one height whatever their look: a filled button beside an outlined or a
// text one (the chosen tab of a row of tabs among the others, an action beside its Cancel), in
// both scripts and both themes, and as tall as a field beside them.
TEST(AppTheme, FilledOutlinedAndTextButtonsShareOneHeightWithTheFieldsBesideThem) {
    for (const bool dark : {false, true}) {
        for (const bool arabic : {false, true}) {
            SCOPED_TRACE(std::string(arabic ? "Arabic" : "English") + (dark ? " dark" : " light"));
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            TestUiScope window(theme, QLocale(arabic ? QLocale::Arabic : QLocale::English));
            window.setStyleSheet(theme.styleSheet());
            window.setFont(theme.typography().body.font());
            auto* layout = new QHBoxLayout(&window);
            const QString label = arabic ? QStringLiteral("مكافأة نهاية الخدمة") : QStringLiteral("Run Payroll");
            std::map<QString, QPushButton*> buttons;
            for (const QString variant : {QString(), QStringLiteral("outlined"), QStringLiteral("text")}) {
                auto* button = new QPushButton(label, &window);
                if (!variant.isEmpty()) button->setProperty("variant", variant);
                layout->addWidget(button);
                buttons[variant] = button;
            }
            auto* field = new QLineEdit(label, &window);
            layout->addWidget(field);
            window.show();
            QApplication::processEvents();
            const int filled = buttons[QString()]->sizeHint().height();
            EXPECT_EQ(buttons[QStringLiteral("outlined")]->sizeHint().height(), filled);
            EXPECT_EQ(buttons[QStringLiteral("text")]->sizeHint().height(), filled);
            EXPECT_EQ(field->sizeHint().height(), filled);
            // Focus moves no button's edges.
            buttons[QString()]->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(buttons[QString()]->sizeHint().height(), filled);
        }
    }
}
