#pragma once
// Points of a sweep calculated by several workers, each with an engine of its own that is created
// and called on its own thread, and written in grid order: the file is byte for byte that of a
// serial run. Workers take contiguous chunks of points in order; a finished chunk waits for the
// ones before it, and no worker runs more than a few chunks ahead of the writer, so memory stays
// bounded whatever the size of the grid.
#include "engine/KoruCoil.h"
#include "study/SweepGrid.h"
#include "study/ResultsFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

struct TWorkerHooks {
    // Run first on each worker thread; what it returns lives until the worker ends (on Windows the
    // thread's COM apartment). May be empty.
    std::function<std::shared_ptr<void>()> EnterThread;
    // Creates the worker's engine, on the worker's thread, set up as the run's own.
    std::function<TKoruCoil()> CreateEngine;
};

struct TParallelOutcome {
    std::int64_t Written = 0;       // lines written, all before any gap
    TFailedPoints Failed;           // among the lines written
    bool Stopped = false;           // the stop flag ended the run early
    std::exception_ptr Failure;     // an engine call or the sink failed; the lines before it are written
};

struct TParallelSettings {
    int Jobs = 2;
    std::int64_t ChunkPoints = 0; // 0: chosen from the size of the range
    std::chrono::steady_clock::duration BreatheInterval = std::chrono::milliseconds(250);
    TPointCalculation Calculate; // how each point's line is made; empty: a plain rating
};

// Runs the points [first, last) of `grid`. On the calling thread it writes each chunk's lines to
// `sink`, reports them with `written(lines)`, and calls `breathe()` every BreatheInterval while it
// waits. When `stop` becomes true every worker ends after the point in hand, and the lines up to
// the first point not done are written.
TParallelOutcome RunParallel(const TSweepGrid& grid, std::int64_t first, std::int64_t last, const TParallelSettings& settings,
                             const TWorkerHooks& hooks, TResultsSink& sink, const std::atomic<bool>& stop,
                             const std::function<void(std::int64_t)>& written, const std::function<void()>& breathe);
