/*
 * Runs the registered benchmarks under one live QApplication, which Qt requires before any widget
 * is built.
 */
#include "core/platform/time_zone_setup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    pinSystemTimeZone();
    // Has to precede QApplication, which loads its platform plugin on construction; a non-empty
    // preset value wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
