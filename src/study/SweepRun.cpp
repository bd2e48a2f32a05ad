/*
 * Runs a sweep from the first check to the final status, writing a line per point to the sink and
 * reporting to the observer. Run builds the grid, works out the slice and what is already done,
 * and hands the remaining points to RunPoints. That either gives them to parallel workers or walks
 * them here, with CompletePoint making each line. Both ways call BreatheWhenDue, so messages are
 * handled during the run, and a stop request travels back through the shared atomic flag.
 */
#include "study/SweepRun.h"

#include "engine/VectorState.h"

#include <algorithm>

namespace {

// Restores the running flag however the run ends.
struct TRunningGuard {
    bool& Flag;
    explicit TRunningGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TRunningGuard() { Flag = false; }
};

} // namespace

TSweepOutcome TSweepRun::Run(const TKoruCoil& coil, const TLoopVariables& vars,
                             const std::array<bool, LoopVariableCount>& checked, TResultsSink& sink)
{
    // Message handling during a run can lead back here. Returning before the guards exist leaves
    // the running flag and any stop request of the run in progress untouched.
    if (FRunning)
        return TSweepOutcome::soBusy;
    TRunningGuard running(FRunning);
    // Cleared on the way out and not on entry, so that a request made before the run began still
    // counts. Every return below passes through it.
    struct TClearStop {
        std::atomic<bool>& Flag;
        ~TClearStop() { Flag = false; }
    } clearStop{FStopRequested};
    FFailureText.clear();
    FPointsDone = 0;

    FCalcError = false;
    FFailed = {};
    if (!coil) {
        FObserver.ShowMessage("Not Connected...");
        return TSweepOutcome::soNotConnected;
    }
    FCoil = &coil;
    FSink = &sink;
    FObserver.RunStarted();
    bool stopped = false;
    try {
        FPointCount = 0;
        for (int k = 0; k < LoopVariableCount; ++k)
            FStep[k] = LoopStep(vars[k]);
        FObserver.SetModelText(coil.Get_CoilModel().Utf8());
        sink.Open();
        // Abandon covers failures between a successful Open and Close; an exception from either of
        // those two goes straight to the outer handler.
        try {
            const int outer = IndexOfOrder(vars, 0);
            if (outer >= 0 || FPlan.Design) {
                // The sweep overwrites these four inputs on the caller's engine, so their values
                // are kept to put back after the last point or a stop.
                const double savedVfi = coil.Get_Vfi();
                const double savedDBi = coil.Get_DBi();
                const double savedWBi = coil.Get_WBi();
                const double savedTe = coil.Get_te();

                TSweepGrid grid =
                    FPlan.Design ? TSweepGrid::FromDesign(FPlan.Design) : TSweepGrid::FromTable(vars, FStep);
                grid.SetUnits(FPlan.Units);
                const bool slice = FPlan.Parts > 1;
                const std::int64_t first = slice ? grid.SliceStart(FPlan.Part, FPlan.Parts) : 0;
                const std::int64_t last = slice ? grid.SliceStart(FPlan.Part + 1, FPlan.Parts) : grid.PointCount();
                if (slice || FPlan.Design) {
                    FPointCount = last - first;
                } else {
                    FPointCount = 1;
                    for (int k = 0; k < LoopVariableCount; ++k)
                        if (checked[k])
                            FPointCount *= vars[k].Count;
                }
                // A Done beyond the slice is cut to its length, so nothing is left to run. For a
                // slice from 3 to 6 with Done = 2, the run goes on at point 5.
                FPointsDone = std::clamp<std::int64_t>(FPlan.Done, 0, last - first);
                // Failures from the earlier lines make this run end as soCalcError even if all its
                // own points succeed.
                FFailed = FPlan.FailedBefore;
                FCalcError = FFailed.Count > 0;
                FObserver.SetProgressStep(1);
                FObserver.SetProgressPosition(FPointsDone);
                FObserver.SetProgressMin(0);
                FObserver.SetProgressMax(FPointCount);
                FObserver.SetStatusText("Busy...");
                if (FPlan.Header && !FPlan.HeaderPresent)
                    sink.Write(FPlan.Units ? FPlan.Units->Header() : std::string(ResultsHeader));

                RunPoints(grid, first + FPointsDone, last, stopped);

                coil.Set_Vfi(savedVfi);
                coil.Set_DBi(savedDBi);
                coil.Set_WBi(savedWBi);
                coil.Set_te(savedTe);
                // Recalculates so that the engine's results match the restored inputs and not the
                // last point.
                coil.Calculate();
                FObserver.SetProgressPosition(0);
            }
        } catch (...) {
            sink.Abandon();
            throw;
        }
        sink.Close();
    } catch (const std::exception& e) {
        FFailureText = e.what();
        FObserver.ShowMessage("Data file or connection error...");
        FObserver.SetStatusText("Error...");
        return TSweepOutcome::soError;
    } catch (...) {
        FFailureText = "Unknown failure";
        FObserver.ShowMessage("Data file or connection error...");
        FObserver.SetStatusText("Error...");
        return TSweepOutcome::soError;
    }

    // Tested before the calculation error, so a stopped run returns soStopped even when points
    // failed.
    if (stopped) {
        // A stop must not hide that some of the lines written are the engine's failed calculations.
        std::string status = "Stopped... (" + std::to_string(FPointsDone) + " of " + std::to_string(FPointCount) +
                             " Points written)";
        if (FCalcError)
            status += ", Calculation error...";
        FObserver.SetStatusText(status);
        return TSweepOutcome::soStopped;
    }
    if (FCalcError) {
        FObserver.SetStatusText("Calculation error...");
        return TSweepOutcome::soCalcError;
    }
    FObserver.SetStatusText("Ready... (" + std::to_string(FPointCount) + " Points)");
    return TSweepOutcome::soReady;
}

void TSweepRun::RunPoints(const TSweepGrid& grid, std::int64_t first, std::int64_t last, bool& stopped)
{
    FNextBreathe = std::chrono::steady_clock::now() + FBreatheInterval;
    FUnits = grid.Units();
    // What ran before, Qt's start-up above all, may have left the upper vector state dirty.
    ClearUpperVectorState();
    // The walk below looks at the flag only after a point, so without this test an early request
    // would still cost one line.
    if (FStopRequested && first < last) {
        stopped = true;
        return;
    }
    // Without a way to create engines the run falls back to the serial walk, whatever Jobs says.
    if (FPlan.Jobs > 1 && FPlan.Workers.CreateEngine) {
        TParallelSettings settings;
        settings.Jobs = FPlan.Jobs;
        settings.BreatheInterval = FBreatheInterval;
        settings.Calculate = FPlan.Calculate;
        const TParallelOutcome outcome = RunParallel(
            grid, first, last, settings, FPlan.Workers, *FSink, FStopRequested,
            [this](std::int64_t lines) {
                FPointsDone += lines;
                for (std::int64_t i = 0; i < lines; ++i)
                    FObserver.StepProgress();
                // The writer seldom waits when the workers keep up: it shows the progress itself.
                BreatheWhenDue();
            },
            [this] { BreatheWhenDue(); });
        // Merged before the rethrow, so the tally survives a failure. Failures from before the
        // resume are already in FFailed and come earlier in grid order, as Add needs.
        FFailed.Add(outcome.Failed);
        FCalcError |= outcome.Failed.Count > 0;
        // Thrown again on this thread so that Run abandons the sink and reports the error as for a
        // serial run.
        if (outcome.Failure)
            std::rethrow_exception(outcome.Failure);
        stopped = outcome.Stopped;
        return;
    }
    WalkGrid(grid, *FCoil, first, last, [&](std::int64_t point) {
        // The point is completed before the flag is read, so a stop never leaves a calculated
        // point without its line.
        CompletePoint(point);
        if (FStopRequested) {
            stopped = true;
            return false;
        }
        return true;
    });
}

void TSweepRun::Breathe()
{
    FObserver.ProcessMessages();
    // Qt's event handling may leave the upper vector state dirty, and the engine's next point would
    // pay for it.
    ClearUpperVectorState();
}

void TSweepRun::CompletePoint(std::int64_t point)
{
    TPointResults r = CalculatePoint(*FCoil, FPlan.Calculate);
    char line[MaxResultsLine];
    // Converts r.Values in place, so the failure noted below carries values in the file's units.
    const std::size_t size = FormatPointLine(FUnits, r, line);
    if (r.CalcError) {
        FCalcError = true;
        // The reason is read from the coil, so this must come before the next calculation.
        FFailed.Note(point, r, *FCoil);
    }
    FSink->Write(std::string_view(line, size));
    // Counted after the write, so a line whose write throws is not reported as done.
    ++FPointsDone;
    FObserver.StepProgress();
    BreatheWhenDue();
}

void TSweepRun::BreatheWhenDue()
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= FNextBreathe) {
        // The next time is counted from now, so a slow point causes one call and no burst to catch
        // up. With 50 ms and points of 20 ms, calls come at about 60 and 120 ms.
        FNextBreathe = now + FBreatheInterval;
        Breathe();
    }
}
