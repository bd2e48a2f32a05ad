#pragma once
// One sweep over the checked variables against an engine, writing a results line per point.
// The run reports through an observer, so that the main window, the command-line tool, the
// tests and the benchmarks all drive the same code.
#include "engine/KoruCoil.h"
#include "sweep/LoopVariables.h"
#include "sweep/ResultsFile.h"
#include "sweep/ResultsFormat.h"

#include <array>
#include <chrono>
#include <cstdint>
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

    // Asks a run in progress to end after the point it is on; the lines so far stay. A stopped run
    // that met a calculation error says both in its status, and CalcError() tells it too.
    void RequestStop() { FStopRequested = true; }
    bool Running() const { return FRunning; }

    const std::array<double, LoopVariableCount>& Steps() const { return FStep; }
    bool CalcError() const { return FCalcError; }
    std::int64_t PointCount() const { return FPointCount; }
    std::int64_t PointsDone() const { return FPointsDone; }
    const std::string& FailureText() const { return FFailureText; }

    // How often ProcessMessages is called while a run goes on.
    void SetBreatheInterval(std::chrono::steady_clock::duration interval) { FBreatheInterval = interval; }

private:
    struct TLevel {
        int Index;
        TEngineInput Input;
        double Start;
        double Step;
        std::int32_t Count;
        int Next; // index into FLevels of the nested loop, -1 at the innermost
    };

    void DoLoop(int level);
    void CompletePoint();
    void SetInput(TEngineInput input, double value) const;

    TSweepObserver& FObserver;
    const TKoruCoil* FCoil = nullptr;
    TResultsSink* FSink = nullptr;
    std::array<double, LoopVariableCount> FStep{};
    std::array<TLevel, LoopVariableCount> FLevels{};
    bool FCalcError = false;
    bool FRunning = false;
    bool FStopRequested = false;
    std::int64_t FPointCount = 0;
    std::int64_t FPointsDone = 0;
    std::string FFailureText;
    std::chrono::steady_clock::duration FBreatheInterval = std::chrono::milliseconds(50);
    std::chrono::steady_clock::time_point FNextBreathe;
};
