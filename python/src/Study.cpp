// A study asked for in koru-sweep's own words, run by the core that koru-sweep runs, with its
// lines read back into numpy arrays. The Python side turns keyword arguments into those words, so
// that a bad value is refused as koru-sweep refuses it, and the points are koru-sweep's.
#include "Module.h"

#include "ArraySink.h"

#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "study/DesignRequest.h"
#include "study/PointList.h"
#include "study/SolveReport.h"
#include "study/SweepRun.h"
#include "study/WorkerCount.h"
#include "study/WorkerThreads.h"

#include "Options.h"
#include "Selection.h"
#include "Summary.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <chrono>
#include <map>
#include <optional>

namespace py = pybind11;

namespace {

// Keeps the observer's words; between points it lets Python see Ctrl-C and move a progress bar.
class TPythonObserver final : public TSweepObserver {
public:
    TPythonObserver(TSweepRun*& run, py::object progress) : FRun(run), FProgress(std::move(progress)) {}

    void SetStatusText(const std::string& text) override { Status = text; }
    void SetModelText(const std::string& text) override { Model = text; }
    void SetProgressStep(std::int64_t) override {}
    void SetProgressPosition(std::int64_t position) override { FDone = position; }
    void SetProgressMin(std::int64_t) override {}
    void SetProgressMax(std::int64_t max) override { FTotal = max; }
    void StepProgress() override { ++FDone; }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ProcessMessages() override
    {
        // Called on the run's thread, the caller's, with the GIL let go.
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
            // The handler's exception (KeyboardInterrupt) is raised again by the caller once the run
            // has stopped, with what was rated.
            PyErr_Clear();
            Interrupted = true;
            FRun->RequestStop();
            return;
        }
        if (!FProgress.is_none())
            FProgress(FDone, FTotal);
    }

    std::string Status, Model;
    std::vector<std::string> Messages;
    bool Interrupted = false;

private:
    TSweepRun*& FRun;
    py::object FProgress;
    std::int64_t FDone = 0;
    std::int64_t FTotal = 0;
};

// The reason each failed point of the run failed: the engine is asked again at that point alone,
// as koru-sweep's closing words ask it for the first. Failed points are few in any useful study.
py::dict FailedReasons(const TSweepGrid& grid, const TKoruCoil& coil, const std::optional<TSolveSpec>& solve,
                       const double* columns, std::int64_t capacity, std::int64_t rows)
{
    py::list points, reasons;
    for (std::int64_t k = 0; k < rows; ++k) {
        if (!IsFailedPoint(columns[rcMa * capacity + k], columns[rcQt * capacity + k], columns[rcQs * capacity + k]))
            continue;
        const TPointCalculation calculation = solve ? TPointCalculation(TPointSolver(*solve)) : TPointCalculation{};
        TFailedPoints failed;
        WalkGrid(grid, coil, k, k + 1, [&](std::int64_t point) {
            const TPointResults r = CalculatePoint(coil, calculation);
            if (r.CalcError)
                failed.Note(point, r, coil);
            return true;
        });
        points.append(k);
        reasons.append(failed.Count > 0 ? failed.FirstReason : std::string("the engine rated this point on a second try"));
    }
    py::dict out;
    out["points"] = points;
    out["reasons"] = reasons;
    return out;
}

} // namespace

py::dict RunStudy(const std::vector<std::string>& words, py::object progress)
{
    std::vector<std::string> args{"koru-sweep"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    TOptions options = ParseArguments(static_cast<int>(args.size()), argv.data());

    // From here on as koru-sweep's run, without its shards, resumes and merges.
    VaryInEngineUnits(options);
    const std::shared_ptr<const TResultsUnits> units =
        options.Units ? std::make_shared<const TResultsUnits>(*options.Units) : nullptr;
    const std::optional<TSolveSpec> solve = SolveSpecFrom(options);
    std::optional<TDesign> design;
    if (options.Design.Any()) {
        try {
            design = BuildDesign(options.Design, options.Ranges, units.get());
        } catch (const EPointListError& e) {
            throw TUsageError(std::string("--points: ") + e.what());
        } catch (const std::invalid_argument& e) {
            throw TUsageError(e.what());
        }
        if (solve)
            CheckSolveAgainstDesign(*solve, *design->Points);
    }
    TLoopVariables vars = DefaultLoopVariables();
    std::array<bool, LoopVariableCount> checked{};
    for (int i = 0; i < LoopVariableCount; ++i)
        checked[i] = vars[i].Checked;
    if (!options.Vary.empty()) {
        for (int i = 0; i < LoopVariableCount; ++i) {
            if (checked[i])
                RenumberOnUncheck(vars, i);
            checked[i] = false;
        }
        double points = 1;
        for (const auto& vary : options.Vary) {
            auto& v = vars[vary.Index];
            v.Start = vary.Start;
            v.End = vary.End;
            v.Count = vary.Count;
            checked[vary.Index] = true;
            RenumberOnCheck(vars, vary.Index);
            points *= vary.Count;
        }
        if (points > 9.0e15)
            throw TUsageError("--vary: the grid has more points than a sweep can count");
    }

    auto createEngine = [&options] {
        TKoruCoil coil = CoKoruCoil::Create();
        if (options.Model)
            SelectModel(coil, *options.Model);
        return coil;
    };
    const TComApartment apartment;
    const TKoruCoil coil = createEngine();
    const std::optional<TPointSolver> solver = solve ? std::optional<TPointSolver>(*solve) : std::nullopt;

    std::array<double, LoopVariableCount> steps{};
    for (int k = 0; k < LoopVariableCount; ++k)
        steps[static_cast<std::size_t>(k)] = LoopStep(vars[static_cast<std::size_t>(k)]);
    TSweepGrid grid = design ? TSweepGrid::FromDesign(design->Points) : TSweepGrid::FromTable(vars, steps);
    grid.SetUnits(units);
    const std::int64_t count = grid.PointCount();
    // A study too large for memory is refused by numpy's allocation (MemoryError) before any point is rated.
    py::array_t<double, py::array::f_style> values({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(ResultsColumnCount)});
    double* const columns = values.mutable_data();

    const TWorkerCount workers = options.Jobs ? TWorkerCount{static_cast<int>(*options.Jobs), "--jobs"} : DefaultWorkerCount();
    int jobs = workers.Count;
    if (jobs > 1 && !EngineAllowsThreads(KoruEngineClassId()))
        jobs = 1;
    TSweepPlan plan;
    plan.Design = design ? design->Points : nullptr;
    plan.Units = units;
    plan.Jobs = jobs;
    plan.Workers.EnterThread = EnterWorkerThread;
    plan.Workers.CreateEngine = createEngine;
    plan.Calculate = solver ? TPointCalculation(*solver) : TPointCalculation{};

    TSweepRun* running = nullptr;
    TPythonObserver observer(running, progress);
    TSweepRun run(observer);
    running = &run;
    // Often enough that Ctrl-C stops a run well within a second.
    run.SetBreatheInterval(std::chrono::milliseconds(100));
    run.SetPlan(std::move(plan));
    TArraySink sink(columns, count, true);
    TSweepOutcome outcome;
    {
        py::gil_scoped_release released;
        outcome = run.Run(coil, vars, checked, sink);
    }
    if (outcome == TSweepOutcome::soError)
        throw std::runtime_error((observer.Messages.empty() ? std::string() : observer.Messages.back() + "; ") +
                                 run.FailureText());
    if (outcome != TSweepOutcome::soReady && outcome != TSweepOutcome::soCalcError && outcome != TSweepOutcome::soStopped)
        throw std::runtime_error(observer.Status);

    py::dict out;
    out["values"] = values;
    out["rows"] = sink.Rows();
    out["points"] = count;
    out["header"] = units ? units->Header() : std::string(ResultsHeader);
    out["model"] = observer.Model;
    out["status"] = observer.Status;
    out["jobs"] = jobs;
    out["description"] = design ? design->Description : std::string();
    if (solver) {
        const TSolveReport report = MakeSolveReport(*solver);
        out["solve"] = report.Summary;
    }
    out["failed"] = FailedReasons(grid, coil, solve, columns, count, sink.Rows());
    out["interrupted"] = observer.Interrupted;
    return out;
}

py::dict RunSelection(const std::vector<std::string>& words)
{
    std::vector<std::string> args{"koru-sweep", "--select"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const TOptions options = ParseArguments(static_cast<int>(args.size()), argv.data());
    const TCoilSelectionRequest request = SelectionRequestFrom(options);
    const TComApartment apartment;
    const TKoruCoil coil = CreateEngineFor(options);
    const TCoilSelection selection = SelectCoils(coil, request);
    py::dict out;
    out["headline"] = CoilSelectionHeadline(selection);
    out["csv"] = CoilSelectionCsv(selection);
    return out;
}
