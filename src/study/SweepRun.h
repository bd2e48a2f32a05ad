#pragma once
// One sweep over the checked variables against an engine, writing a results line per point.
// The run reports through an observer, so that the main window, the command-line tool, the
// tests and the benchmarks all drive the same code.
#include "engine/KoruCoil.h"
#include "results/ResultsFormat.h"
#include "study/ParallelSweep.h"
#include "study/SweepGrid.h"
#include "study/LoopVariables.h"
#include "study/ResultsFile.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TSweepObserver {
public:
    virtual ~TSweepObserver() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetModelText(const std::string& text) = 0;
    virtual void SetProgressStep(std::int64_t step) = 0;
    virtual void SetProgressPosition(std::int64_t position) = 0;
    virtual void SetProgressMin(std::int64_t min) = 0;
    virtual void SetProgressMax(std::int64_t max) = 0;
    // Once per point: the progress bar advances by its step.
    virtual void StepProgress() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // Lets the screen keep up and input be handled; called a few times a second, not per point.
    virtual void ProcessMessages() = 0;
    // The run is past its checks and about to use the engine and the file.
    virtual void RunStarted() {}
};

// Which part of the grid a run writes, and with how many workers. The main window runs the whole
// grid on its own thread; koru-sweep's --shard, --resume and --jobs fill in the rest.
struct TSweepPlan {
    // The run writes slice Part (0 .. Parts-1) of Parts contiguous slices of the grid order.
    std::int64_t Part = 0;
    std::int64_t Parts = 1;
    // Whether the slice's file begins with the header line.
    bool Header = true;
    // What the sink holds already when it continues a file: the header, and the lines of the
    // first Done points of the slice. The run goes on from the next point.
    bool HeaderPresent = false;
    std::int64_t Done = 0;
    // Failed calculations among those Done lines: the run reports them as its own.
    TFailedPoints FailedBefore;
    // More than 1: the points are calculated by that many workers, each with an engine from
    // Workers, and written in grid order; the run's own engine only gives the model name.
    int Jobs = 1;
    TWorkerHooks Workers;
    // How each point's line is made; empty: a plain rating.
    TPointCalculation Calculate;
    // The points of a design instead of the table's grid; the table's check marks then do not count.
    std::shared_ptr<const TSweepDesign> Design;
    // The units of the file; null for the engine's, with the plain header.
    std::shared_ptr<const TResultsUnits> Units;
};

enum class TSweepOutcome { soReady, soCalcError, soError, soNotConnected, soStopped, soBusy };

class TSweepRun {
public:
    explicit TSweepRun(TSweepObserver& observer) : FObserver(observer) {}

    // Runs one sweep. `checked` holds the list's check marks, the authority on which variables
    // count; the table gives names, ranges and nesting order. The table is read once, at the
    // start, so that edits made while the run pumps messages cannot change it under the run.
    TSweepOutcome Run(const TKoruCoil& coil, const TLoopVariables& vars, const std::array<bool, LoopVariableCount>& checked,
                      TResultsSink& sink);

    // The plan of the runs that follow; the default is the whole grid on the calling thread.
    void SetPlan(TSweepPlan plan) { FPlan = std::move(plan); }

    // Asks a run in progress to end after the point it is on; the lines so far stay. A stopped run
    // that met a calculation error says both in its status, and CalcError() tells it too.
    // A request made before the run reaches its first point ends it there (a signal that came while
    // the engine was being created); the request is cleared when the run ends. Safe to call from a
    // signal handler.
    void RequestStop() { FStopRequested = true; }
    bool Running() const { return FRunning; }

    const std::array<double, LoopVariableCount>& Steps() const { return FStep; }
    bool CalcError() const { return FCalcError; }
    // The failed calculations among the slice's lines, those kept from before included.
    const TFailedPoints& FailedPoints() const { return FFailed; }
    // The points of the run: the product of the checked counts, or the size of the plan's slice.
    std::int64_t PointCount() const { return FPointCount; }
    // Lines of the slice in the file: those it held before and those this run wrote.
    std::int64_t PointsDone() const { return FPointsDone; }
    const std::string& FailureText() const { return FFailureText; }

    // How often ProcessMessages is called while a run goes on.
    void SetBreatheInterval(std::chrono::steady_clock::duration interval) { FBreatheInterval = interval; }

private:
    void RunPoints(const TSweepGrid& grid, std::int64_t first, std::int64_t last, bool& stopped);
    void CompletePoint(std::int64_t point);
    void BreatheWhenDue();
    void Breathe();

    TSweepObserver& FObserver;
    const TKoruCoil* FCoil = nullptr;
    TResultsSink* FSink = nullptr;
    std::array<double, LoopVariableCount> FStep{};
    TSweepPlan FPlan;
    const TResultsUnits* FUnits = nullptr;
    bool FCalcError = false;
    TFailedPoints FFailed;
    bool FRunning = false;
    std::atomic<bool> FStopRequested{false};
    std::int64_t FPointCount = 0;
    std::int64_t FPointsDone = 0;
    std::string FFailureText;
    std::chrono::steady_clock::duration FBreatheInterval = std::chrono::milliseconds(50);
    std::chrono::steady_clock::time_point FNextBreathe;
};
