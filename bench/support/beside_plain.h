#pragma once

#include <benchmark/benchmark.h>

#include <functional>

// Runs a crafted input and a plain one of the same size alternately, once each per iteration, so
// both meet the same machine, and reports their mean times in milliseconds and how many times the
// plain one's the crafted one takes. Each job returns the milliseconds it measured.
inline void timeBesidePlain(benchmark::State& state, const std::function<double()>& crafted, const std::function<double()>& plain) {
    double craftedTotal = 0;
    double plainTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        craftedTotal += crafted();
        plainTotal += plain();
        ++runs;
    }
    state.counters["ms"] = craftedTotal / runs;
    state.counters["plain_ms"] = plainTotal / runs;
    state.counters["ratio"] = plainTotal > 0 ? craftedTotal / plainTotal : 0;
}
