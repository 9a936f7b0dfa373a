/*
 * Runs the registered tests inside a Qt application, after the time zone and platform are set.
 */
#include "core/platform/time_zone_setup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    pinSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
