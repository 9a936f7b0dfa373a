#include "core/platform/time_zone_setup.h"
#include "core/theme/app_fonts.h"
#include "core/theme/text_direction_style.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    pinSystemTimeZone();
    // Before the QApplication exists: ctest's environment does not reach test discovery.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program registers its own fonts as it starts; so does every test, whichever runs first, so
    // that a screen is drawn and measured in the fonts the program draws it in.
    registerBundledFonts();
    // And its own style, so a control's words read in its window's direction.
    TextDirectionStyle::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
