/*
 * Calls pinSystemTimeZone before creating the Qt application, then runs the registered benchmarks;
 * an unrecognized argument returns 1 before any of them starts.
 */
#include "core/platform/time_zone_setup.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    pinSystemTimeZone();
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
