// koru-sweep: runs a sweep of the coil-rating engine from the command line and writes the results
// file, the same run that the main window's Loop performs.
#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "engine/SimEngine.h"
#include "engine/WideText.h"
#include "results/ResultsFormat.h"
#include "study/PlanInputs.h"
#include "study/PointList.h"
#include "study/ResumeCheck.h"
#include "study/SweepGrid.h"
#include "study/WorkerCount.h"
#include "study/FailedPointsText.h"
#include "study/LoopVariables.h"
#include "study/ResultsFile.h"
#include "support/ProcessSignals.h"
#include "study/SweepRun.h"
#include "units/UnitsListing.h"

#include "CloseStdout.h"
#include "Compare.h"
#include "Options.h"
#include "Merge.h"
#include "Plan.h"
#include "Platform.h"
#include "Selection.h"
#include "Summary.h"

#ifdef KORU_WITH_SETTINGS
#include "support/EngineRegistry.h"
#endif

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int ExitCalcError = 1;
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;
// Above this a run on a terminal says how much it is about to write.
constexpr double LargeRunBytes = 10e9;

// The signal that asked the run to stop, and the run to tell.
std::atomic<int> StopSignal{0};
std::atomic<TSweepRun*> RunToStop{nullptr};

extern "C" void OnStopSignal(int sig)
{
    StopSignal = sig;
    if (TSweepRun* run = RunToStop.load())
        run->RequestStop();
    // A second signal ends the program at once.
    std::signal(sig, SIG_DFL);
}

// The results file's columns with their units, from the format the sweep writes.
std::string ColumnsText()
{
    std::string text = "Columns of the results file:";
    for (std::size_t i = 0; i < ResultsColumns.size(); ++i)
        text += std::string(i == 0 ? " " : ", ") + std::string(ResultsColumns[i].Name) + " " +
                std::string(ResultsColumns[i].Unit);
    return text + ".\n";
}

std::string Duration(double seconds)
{
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    return text;
}

// Reports the run on standard error: messages always, a progress line when it is a terminal.
class TConsoleObserver final : public TSweepObserver {
public:
    explicit TConsoleObserver(bool progress) : FProgress(progress) {}

    void SetStatusText(const std::string& text) override { FStatus = text; }
    void SetModelText(const std::string& text) override { FModel = text; }
    void SetProgressStep(std::int64_t) override {}
    void SetProgressPosition(std::int64_t position) override { FDone = position; }
    void SetProgressMin(std::int64_t) override {}
    void SetProgressMax(std::int64_t max)
        override
    {
        FTotal = max;
        FStart = std::chrono::steady_clock::now();
    }
    void StepProgress() override { ++FDone; }
    void ShowMessage(const std::string& text) override { FMessages.push_back(text); }
    void ProcessMessages() override
    {
        if (!FProgress || FTotal <= 0)
            return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        const double rate = elapsed > 0 ? static_cast<double>(FDone) / elapsed : 0.0;
        const double left = rate > 0 ? static_cast<double>(FTotal - FDone) / rate : 0.0;
        std::fprintf(stderr, "\r%lld / %lld points  %.0f points/s  %s left   ", static_cast<long long>(FDone),
                     static_cast<long long>(FTotal), rate, Duration(left).c_str());
        FShown = true;
    }
    void EndProgressLine()
    {
        if (FShown)
            std::fputc('\n', stderr);
        FShown = false;
    }

    const std::string& Status() const { return FStatus; }
    const std::string& Model() const { return FModel; }
    const std::vector<std::string>& Messages() const { return FMessages; }

private:
    bool FProgress;
    bool FShown = false;
    std::string FStatus;
    std::string FModel;
    std::vector<std::string> FMessages;
    std::int64_t FDone = 0;
    std::int64_t FTotal = 0;
    std::chrono::steady_clock::time_point FStart;
};

// How many points the engine could not rate, and the first of them with its reason.
void ReportFailedPoints(const TFailedPoints& failed, std::int64_t first, bool header, const std::string& output,
                        const TResultsUnits* units)
{
    if (failed.Count > 0)
        std::fprintf(stderr, "koru-sweep: %s\n", FailedPointsText(failed, first, header, output, units).c_str());
}

int Run(const TOptions& given)
{
    TOptions options = given;
    VaryInEngineUnits(options);
    // Null: the engine's units and the plain header, the file as it always was.
    const std::shared_ptr<const TResultsUnits> units =
        options.Units ? std::make_shared<const TResultsUnits>(*options.Units) : nullptr;
    const std::optional<TSolveSpec> solve = SolveSpecFrom(options);
    // A design is made, and a point list read whole and checked, before anything is written.
    std::optional<TDesign> design;
    if (options.Design.Any()) {
        if (options.Design.PointsFile && SameFile(*options.Design.PointsFile, options.Output))
            throw TUsageError("-o " + options.Output + " is the point list itself; the results go to another file");
        try {
            design = BuildDesign(options.Design, options.Ranges, units.get());
        } catch (const std::invalid_argument& e) {
            throw TUsageError(e.what());
        }
        std::fprintf(stderr, "%s\n", design->Description.c_str());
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

    if (options.Engine)
        RegisterEngineLibrary(KoruEngineClassId(), *options.Engine, options.ThreadingModel);
    auto createEngine = [&options] {
        TKoruCoil coil = CoKoruCoil::Create();
        if (options.Model)
            SelectModel(coil, *options.Model);
        return coil;
    };
    const TKoruCoil coil = createEngine();
    // A solve is the point calculation that the walker calls at every point.
    const std::optional<TPointSolver> solver = solve ? std::optional<TPointSolver>(*solve) : std::nullopt;
    const TPointCalculation calculation = solver ? TPointCalculation(*solver) : TPointCalculation{};

    // The points this run writes, counted in the grid's one order.
    std::array<double, LoopVariableCount> steps{};
    for (int k = 0; k < LoopVariableCount; ++k)
        steps[static_cast<std::size_t>(k)] = LoopStep(vars[static_cast<std::size_t>(k)]);
    TSweepGrid grid = design ? TSweepGrid::FromDesign(design->Points) : TSweepGrid::FromTable(vars, steps);
    grid.SetUnits(units);
    if (options.Merge)
        return RunMerge(grid, coil, options.ShardHeader, options.Output, options.Operands, calculation,
                        solve ? solve->Variable : -1);
    // A folder given as -o is a mistake in the command, told before any point is rated.
    if (options.Output != "-")
        if (const std::string why = RefusedWriteTarget(options.Output); !why.empty())
            throw EInOutError("Cannot create file \"" + options.Output + "\": " + why, true);
    TSweepPlan plan;
    plan.Design = design ? design->Points : nullptr;
    plan.Units = units;
    plan.Part = options.Shard.Index - 1;
    plan.Parts = options.Shard.Count;
    plan.Header = options.Shard.Index == 1 || options.ShardHeader;
    const std::int64_t first = grid.SliceStart(plan.Part, plan.Parts);
    const std::int64_t last = grid.SliceStart(plan.Part + 1, plan.Parts);

    // Read only; a file that does not fit is refused before anything is written, also by a dry run.
    TResumeState resume;
    if (options.Resume) {
        // Every line's inputs against the plan, besides the sampled whole lines.
        std::optional<TPlanInputs> inputs;
        if (first < last)
            inputs.emplace(grid, LineAtPoint(grid, coil, first, calculation), solve ? solve->Variable : -1);
        resume = ExamineResultsFile(options.Output, plan.Header, last - first,
                                    [&](std::int64_t i) { return LineAtPoint(grid, coil, first + i, calculation); },
                                    units ? units->Header() : std::string(ResultsHeader),
                                    [&](std::int64_t i, std::string_view line) {
                                        return i < last - first ? inputs->Mismatch(first + i, line) : std::string();
                                    });
    }
    const std::string continuing =
        resume.Exists ? options.Output + " after " + std::to_string(resume.Lines) + " of " + std::to_string(last - first) +
                            " points" + (resume.Cut > 0 ? " (a partial last line of " + std::to_string(resume.Cut) + " bytes cut)" : "")
                      : std::string();

    if (options.DryRun) {
        const double bytes = EstimateResultsSize(grid, coil, first, last, plan.Header, 200, calculation);
        std::printf("%lld points\nexpected size of the results file: %s (%.0f bytes)\n", static_cast<long long>(last - first),
                    SizeText(bytes).c_str(), bytes);
        if (options.Resume)
            std::printf("--resume would %s\n", resume.Exists ? ("continue " + continuing).c_str()
                                                              : ("create " + options.Output + ": there is no such file").c_str());
        return 0;
    }

    const bool toStdout = options.Output == "-";
    TResultsFile file(options.Output);
    TResultsStream stream(stdout, "standard output");
    TResultsSink& sink = toStdout ? static_cast<TResultsSink&>(stream) : file;

    if (resume.Exists) {
        file.ResumeAt(resume.Keep);
        plan.HeaderPresent = resume.HeaderPresent;
        plan.Done = resume.Lines;
        if (resume.FailedLines > 0) {
            plan.FailedBefore.Count = resume.FailedLines;
            plan.FailedBefore.FirstPoint = first + resume.FirstFailed;
        }
        // Opened before it is announced, so that a file that cannot be written says only that.
        file.Open();
        std::fprintf(stderr, "Continuing %s\n", continuing.c_str());
    }

    const bool terminal = StderrIsTerminal();
    if (terminal && !toStdout) {
        const double bytes = EstimateResultsSize(grid, coil, first, last, plan.Header, 200, calculation);
        if (bytes > LargeRunBytes)
            std::fprintf(stderr, "koru-sweep: this run writes %lld points, about %s, to %s\n",
                         static_cast<long long>(last - first), SizeText(bytes).c_str(), options.Output.c_str());
    }

    const TWorkerCount workers = options.Jobs ? TWorkerCount{static_cast<int>(*options.Jobs), "--jobs"} : DefaultWorkerCount();
    int jobs = workers.Count;
    if (jobs > 1 && !EngineAllowsThreads(KoruEngineClassId())) {
        if (options.Jobs)
            std::fprintf(stderr, "koru-sweep: the engine does not declare that it may be used from several threads; "
                                 "running one worker\n");
        jobs = 1;
    }
    std::fprintf(stderr, "Workers: %d (%s)\n", jobs, jobs == workers.Count ? workers.Source.c_str() : "the engine's threading model");
    plan.Jobs = jobs;
    plan.Workers.EnterThread = EnterWorkerThread;
    plan.Workers.CreateEngine = createEngine;
    plan.Calculate = calculation;
    if (solver)
        solver->Reset(); // the checks above solved points of their own

    if (toStdout)
        SetBinaryStdout();
    TConsoleObserver observer(terminal);
    TSweepRun run(observer);
    run.SetBreatheInterval(std::chrono::milliseconds(250));
    run.SetPlan(std::move(plan));
    RunToStop = &run;
    if (StopSignal != 0)
        run.RequestStop();
    const TSweepOutcome outcome = run.Run(coil, vars, checked, sink);
    RunToStop = nullptr;
    observer.EndProgressLine();
    if (solver)
        ReportSolve(*solver);

    ReportFailedPoints(run.FailedPoints(), first, plan.Header, toStdout ? "standard output" : options.Output, units.get());
    switch (outcome) {
    case TSweepOutcome::soError:
        // Standard output that fails is said as in every other mode, on one line.
        if (toStdout && run.FailureText().starts_with("write error:"))
            std::fprintf(stderr, "koru-sweep: %s\n", run.FailureText().c_str());
        else
            std::fprintf(stderr, "koru-sweep: %s\nkoru-sweep: %s\n", observer.Messages().back().c_str(),
                         run.FailureText().c_str());
        return ExitFailure;
    case TSweepOutcome::soReady:
    case TSweepOutcome::soCalcError:
        std::fprintf(stderr, "Coil model: %s\n%s\n", observer.Model().c_str(), observer.Status().c_str());
        if (!toStdout)
            std::fprintf(stderr, "Results written to %s\n", options.Output.c_str());
        return outcome == TSweepOutcome::soReady ? 0 : ExitCalcError;
    case TSweepOutcome::soStopped:
        // The lines written stay, and --resume goes on after them; a calculation error among them
        // is reported as in a whole run.
        std::fprintf(stderr, "koru-sweep: %s\n", observer.Status().c_str());
        if (StopSignal != 0)
            return 128 + StopSignal;
        return run.CalcError() ? ExitCalcError : ExitFailure;
    default:
        std::fprintf(stderr, "koru-sweep: %s\n", observer.Status().c_str());
        return ExitFailure;
    }
}


// What the options ask for besides a sweep; true when the program has nothing more to do.
bool RunCommand(const TOptions& options)
{
    if (options.Help) {
        std::fputs(Usage, stdout);
        std::fputs(ColumnsText().c_str(), stdout);
        return true;
    }
    if (options.Version) {
        std::printf("koru-sweep (KoruControl) %s\n", KORU_VERSION);
        return true;
    }
    if (options.ListUnits) {
        WriteUnitsListing(std::cout);
        // Standard output stays the tab-separated table that scripts read; which calorie the table
        // means is said beside it.
        std::fputs("kcal/hr is the mean calorie's (4.19002 J): 859.184 kcal/hr per kW. The International Table\n"
                   "calorie (4.1868 J) would give 859.845, the thermochemical one (4.184 J) 860.421.\n",
                   stderr);
        return true;
    }
#ifdef KORU_WITH_SETTINGS
    if (options.UnregisterEngine) {
        UnregisterEngine(QString::fromStdString(KoruEngineClassId()));
        std::fprintf(stderr, "No engine library registered for class %s now\n", KoruEngineClassId().c_str());
        return true;
    }
    if (options.RegisterLibrary) {
        const QString clsid = QString::fromStdString(KoruEngineClassId());
        // The library must serve an engine before it becomes the one every later run creates: the
        // same load and creation that a run makes, for this process only.
        try {
            RegisterEngineLibrary(KoruEngineClassId(), *options.RegisterLibrary, options.ThreadingModel);
            const TKoruCoil check = CoKoruCoil::Create();
        } catch (const std::exception& e) {
            throw TUsageError("--register-engine " + *options.RegisterLibrary + ": " + e.what() + "; nothing registered");
        }
        try {
            RegisterEngine(clsid, QString::fromLocal8Bit(options.RegisterLibrary->c_str()),
                           QString::fromStdString(options.ThreadingModel));
        } catch (const std::invalid_argument& e) {
            throw TUsageError(std::string("--register-engine: ") + e.what());
        }
        const QString model = RegisteredThreadingModel(clsid);
        std::fprintf(stderr, "Registered %s for class %s, threading model %s\n",
                     RegisteredEngine(clsid).toLocal8Bit().constData(), KoruEngineClassId().c_str(),
                     model.isEmpty() ? "none declared (one thread)" : model.toLocal8Bit().constData());
        return true;
    }
#endif
    return false;
}

int Main(int argc, char** argv)
{
    try {
        const TComApartment apartment;
        if (FAILED(apartment.Result()))
            throw std::runtime_error("cannot start COM: " + SysErrorMessage(apartment.Result()));
        std::vector<std::string> args = ProgramArguments(argc, argv);
        std::vector<char*> pointers;
        for (std::string& arg : args)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        RegisterSimEngine();
#ifdef KORU_WITH_SETTINGS
        InstallEngineLookup();
#endif
        const TOptions options = ParseArguments(static_cast<int>(args.size()), pointers.data());
        if (RunCommand(options))
            return 0;
        if (!options.Operands.empty() && !options.Merge)
            throw TUsageError("unknown argument \"" + options.Operands.front() + "\"");
        if (options.ListModels)
            return RunListModels(options);
        if (options.Select)
            return RunSelect(options);
        if (options.Summary)
            return RunSummary(options);
        if (options.Compare)
            return RunCompare(options);
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        return Run(options);
    } catch (const EResumeRefused& e) {
        std::fprintf(stderr, "koru-sweep: --resume: %s\n", e.what());
        return ExitUsage;
    } catch (const EPointListError& e) {
        std::fprintf(stderr, "koru-sweep: --points: %s\n", e.what());
        return ExitUsage;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "koru-sweep: %s\nTry 'koru-sweep --help' for more information.\n", e.what());
        return ExitUsage;
    } catch (const EInOutError& e) {
        // A folder or a socket given as -o is a mistake in the command, not a failure of the run.
        std::fprintf(stderr, "koru-sweep: %s\n", e.what());
        return e.Refused() ? ExitUsage : ExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "koru-sweep: %s\n", e.what());
        return ExitFailure;
    }
}

} // namespace

int main(int argc, char** argv)
{
    SetUpProcessSignals();
    BufferStdout();
    return CloseStdout(Main(argc, argv));
}
