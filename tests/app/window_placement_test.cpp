/*
 * Runs openingPlacement() over a table of screens: the usual size centred where both sides have
 * room to spare, the whole free area maximised where they do not, and the usual size at the origin
 * when no screen is known.
 */
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

// Google Test finds this by argument lookup when a comparison fails, so it must stay in the
// namespace of WindowPlacement.
void PrintTo(const WindowPlacement& placement, std::ostream* os) {
    const QRect& g = placement.geometry;
    *os << g.width() << "x" << g.height() << " at " << g.x() << "," << g.y() << (placement.maximised ? ", maximised" : "");
}

TEST(WindowPlacement, TheWindowOpensWholeOnItsScreen) {
    struct Case {
        const char* screen;
        QRect available;
        WindowPlacement placement;
    };
    const QSize usual(1280, 800);
    const QSize minimum(360, 480);
    // An equal side counts as no room: 1280x984 maximises. An odd spare pixel goes above: 875 -
    // 800 leaves 75 rows, 38 over the window (25 + 38 = 63) and 37 under.
    const std::vector<Case> cases{
        {"1920x1080 with a task bar below", QRect(0, 0, 1920, 1040), {QRect(320, 120, 1280, 800), false}},
        {"1440x900 with a menu bar above", QRect(0, 25, 1440, 875), {QRect(80, 63, 1280, 800), false}},
        {"a second screen of 2560x1440 to the right", QRect(1920, 0, 2560, 1440), {QRect(2560, 320, 1280, 800), false}},
        {"1366x768", QRect(0, 0, 1366, 768), {QRect(0, 0, 1366, 768), true}},
        {"1366x768 with a panel above", QRect(0, 32, 1366, 736), {QRect(0, 32, 1366, 736), true}},
        {"1280x800, with no room for the frame", QRect(0, 0, 1280, 800), {QRect(0, 0, 1280, 800), true}},
        {"1280x1024", QRect(0, 0, 1280, 984), {QRect(0, 0, 1280, 984), true}},
        {"a 768x1024 portrait screen, narrow", QRect(0, 0, 768, 1024), {QRect(0, 0, 768, 1024), true}},
        {"a screen under the window's minimum", QRect(0, 0, 320, 400), {QRect(0, 0, 360, 480), true}},
        {"no screen known", QRect(), {QRect(0, 0, 1280, 800), false}},
    };
    for (const Case& c : cases) EXPECT_EQ(openingPlacement(usual, minimum, c.available), c.placement) << c.screen;
}
