#pragma once

#include "data/db/app_database.h"
#include "support/measure.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

// One engine call timed the two ways the analysis benchmarks report it, each beside the bare read
// of the rows it needs (measured once, in the same run): cold, on a new connection with SQLite's
// page cache and the engines' caches empty; and after a posting, the way an open tab recomputes.
namespace timed_calls {

using Job = std::function<void(AppDatabase&)>;

inline void counters(benchmark::State& state, double meanMs, double worstMs, double bareMs) {
    state.counters["bare_read_ms"] = bareMs;
    state.counters["x_bare_read"] = meanMs / bareMs;
    state.counters["worst_ms"] = worstMs;
}

// `open` gives a new connection to the book for each iteration; the first call on it is timed.
template <class Open>
void cold(benchmark::State& state, Open open, const Job& job, double bareMs) {
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = open();
        db->customSelect(QStringLiteral("SELECT 1"));
        state.ResumeTiming();
        const double ms = millisecondsOf([&] { job(*db); });
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    counters(state, totalMs / static_cast<double>(state.iterations()), worstMs, bareMs);
}

// Calls `job` once to warm up, then `post` (untimed) before each timed call.
template <class Post>
void afterPosting(benchmark::State& state, AppDatabase& db, Post post, const Job& job, double bareMs) {
    job(db);
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        post();
        state.ResumeTiming();
        const double ms = millisecondsOf([&] { job(db); });
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    counters(state, totalMs / static_cast<double>(state.iterations()), worstMs, bareMs);
}

}  // namespace timed_calls
