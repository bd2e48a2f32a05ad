// koru-sweep: runs a sweep of the coil-rating engine from the command line and writes the results
// file, the same run that the main window's Loop performs.
#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "engine/SimEngine.h"
#include "engine/WideText.h"
#include "results/ResultsFormat.h"
#include "sweep/LoopVariables.h"
#include "sweep/ResultsFile.h"
#include "sweep/ResumeCheck.h"
#include "sweep/SweepGrid.h"
#include "sweep/SweepRun.h"
#include "units/UnitsListing.h"

#include "Plan.h"
#include "Platform.h"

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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int ExitCalcError = 1;
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;
constexpr std::int64_t MaxJobs = 1024;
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

const char* const Usage =
    "Usage: koru-sweep [options]\n"
    "Runs a sweep of the coil-rating engine and writes one line of ten results per point.\n"
    "\n"
    "  --vary NAME=START:END:COUNT  sweep a variable; repeat for nested loops, the first given\n"
    "                               is the outermost. NAME is \"Air Velocity\", \"Dry Bulb On\",\n"
    "                               \"Wet Bulb On\" or \"Suction\" (any case), or vf, dbi, wbi, te.\n"
    "                               Without --vary: Air Velocity from 2 to 5 m/s, 4 values.\n"
    "  --model NAME                 select the engine's coil model\n"
    "  --engine LIBRARY             use the engine served by this shared library\n"
#ifdef KORU_WITH_SETTINGS
    "  --register-engine LIBRARY    register LIBRARY as the engine the program creates, for\n"
    "                               this user, and stop\n"
    "  --unregister-engine          remove that registration and stop\n"
#endif
    "  --threading-model MODEL      with --engine or --register-engine: the library's objects may\n"
    "                               live on several threads (Free, Both, Neutral) or only on the\n"
    "                               one that made them (Apartment, the same as none declared)\n"
    "  -o FILE                      results file (default Results.csv; - for standard output)\n"
    "  --jobs N, -j N               calculate with N workers, each with an engine of its own\n"
    "                               (default: the processors this process may use); the file\n"
    "                               is the same as with one. An engine that does not declare\n"
    "                               that it may be used from several threads gets one.\n"
    "  --shard K/N                  run the K-th of N contiguous slices of the grid's points;\n"
    "                               the files of shards 1 to N joined in order are the file of\n"
    "                               the whole grid. Only shard 1 has the header line.\n"
    "  --shard-header               give every shard's file the header line\n"
    "  --resume                     continue the file that an interrupted run of the same grid\n"
    "                               (and shard) left; a file of another grid is refused\n"
    "  --dry-run                    show the number of points and the expected size of the\n"
    "                               results file, and stop\n"
    "  --list-units                 list every engineering unit the program offers and stop\n"
    "  --help                       show this text\n"
    "  --version                    show the version\n"
    "\n"
    "Ctrl-C or SIGTERM ends the run after the point in hand, with every line done written;\n"
    "--resume goes on from there.\n"
    "Exit status: 0 done, 1 the engine reported a calculation error, 2 bad arguments or a file\n"
    "that --resume cannot continue, 3 failure, 130 or 143 stopped by SIGINT or SIGTERM.\n";

// The results file's columns with their units, from the format the sweep writes.
std::string ColumnsText()
{
    std::string text = "Columns of the results file:";
    for (std::size_t i = 0; i < ResultsColumns.size(); ++i)
        text += std::string(i == 0 ? " " : ", ") + std::string(ResultsColumns[i].Name) + " " +
                std::string(ResultsColumns[i].Unit);
    return text + ".\n";
}

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    struct TVary {
        int Index;
        double Start, End;
        std::int32_t Count;
    };
    std::vector<TVary> Vary;
    std::optional<std::string> Model;
    std::optional<std::string> Engine;
    std::optional<std::string> RegisterLibrary;
    std::string ThreadingModel; // in its registry spelling; empty when not given
    std::string Output = "Results.csv";
    std::optional<std::int64_t> Jobs;
    TShard Shard;
    bool ShardHeader = false;
    bool Resume = false;
    bool DryRun = false;
};

// One explicit "+" is allowed before any number, as "-" is; std::from_chars takes neither "+"
// nor a second sign after it.
std::string_view WithoutPlus(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-')
        return text.substr(1);
    return text;
}

double ParseNumber(std::string_view text, std::string_view what, std::string_view arg)
{
    double value = 0;
    const std::string_view digits = WithoutPlus(text);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
        throw TUsageError("--vary " + std::string(arg) + ": " + std::string(what) + " \"" + std::string(text) +
                          "\" is not a number");
    return value;
}

std::int32_t ParseCount(std::string_view text, std::string_view arg)
{
    constexpr long long Max = INT32_MAX;
    const std::string range = "a count is a whole number from 1 to " + std::to_string(Max);
    const std::string_view digits = WithoutPlus(text);
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ptr != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw TUsageError("--vary " + std::string(arg) + ": count \"" + std::string(text) + "\" is not a whole number; " +
                          range);
    if (ec == std::errc::result_out_of_range || value < 1 || value > Max)
        throw TUsageError("--vary " + std::string(arg) + ": count \"" + std::string(text) + "\" is out of range; " +
                          range);
    return static_cast<std::int32_t>(value);
}

TOptions::TVary ParseVary(std::string_view arg)
{
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos)
        throw TUsageError("--vary " + std::string(arg) + ": expected NAME=START:END:COUNT");
    TOptions::TVary vary{};
    vary.Index = LoopVariableIndex(arg.substr(0, eq));
    if (vary.Index < 0)
        throw TUsageError("--vary " + std::string(arg) + ": unknown variable \"" + std::string(arg.substr(0, eq)) +
                          "\" (use vf, dbi, wbi, te or a full name)");
    const std::string_view range = arg.substr(eq + 1);
    const auto c1 = range.find(':');
    const auto c2 = c1 == std::string_view::npos ? c1 : range.find(':', c1 + 1);
    if (c2 == std::string_view::npos || range.find(':', c2 + 1) != std::string_view::npos)
        throw TUsageError("--vary " + std::string(arg) + ": expected NAME=START:END:COUNT");
    vary.Start = ParseNumber(range.substr(0, c1), "start", arg);
    vary.End = ParseNumber(range.substr(c1 + 1, c2 - c1 - 1), "end", arg);
    vary.Count = ParseCount(range.substr(c2 + 1), arg);
    return vary;
}

TOptions ParseArguments(int argc, char** argv, bool& exitNow)
{
    TOptions options;
    exitNow = false;
    auto value = [&](int& i, const char* name) -> std::string {
        if (i + 1 >= argc)
            throw TUsageError(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::fputs(ColumnsText().c_str(), stdout);
            exitNow = true;
            return options;
        }
        if (arg == "--version") {
            std::printf("koru-sweep (KoruControl) %s\n", KORU_VERSION);
            exitNow = true;
            return options;
        }
        if (arg == "--list-units") {
            WriteUnitsListing(std::cout);
            std::cout.flush();
            exitNow = true;
            if (!std::cout)
                throw std::runtime_error("cannot write the listing to standard output");
            return options;
        }
#ifdef KORU_WITH_SETTINGS
        if (arg == "--register-engine") {
            options.RegisterLibrary = value(i, "--register-engine");
            continue;
        }
        if (arg == "--unregister-engine") {
            UnregisterEngine(QString::fromStdString(KoruEngineClassId()));
            std::fprintf(stderr, "No engine library registered for class %s now\n", KoruEngineClassId().c_str());
            exitNow = true;
            return options;
        }
#endif
        if (arg == "--vary") {
            options.Vary.push_back(ParseVary(value(i, "--vary")));
        } else if (arg.starts_with("--vary=")) {
            options.Vary.push_back(ParseVary(arg.substr(7)));
        } else if (arg == "--model") {
            options.Model = value(i, "--model");
        } else if (arg == "--engine") {
            options.Engine = value(i, "--engine");
        } else if (arg == "--threading-model") {
            const std::string model = value(i, "--threading-model");
            options.ThreadingModel = CanonicalThreadingModel(model);
            if (options.ThreadingModel.empty())
                throw TUsageError("--threading-model: \"" + model +
                                  "\" is not a threading model (Apartment, Free, Both or Neutral)");
        } else if (arg == "-o" || arg == "--output") {
            options.Output = value(i, "-o");
        } else if (arg == "--jobs" || arg == "-j") {
            const std::string text = value(i, "--jobs");
            try {
                options.Jobs = ParsePositive(text, MaxJobs);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--jobs: ") + e.what());
            }
        } else if (arg == "--shard") {
            const std::string text = value(i, "--shard");
            try {
                options.Shard = ParseShard(text);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--shard: ") + e.what());
            }
        } else if (arg == "--shard-header") {
            options.ShardHeader = true;
        } else if (arg == "--resume") {
            options.Resume = true;
        } else if (arg == "--dry-run") {
            options.DryRun = true;
        } else {
            throw TUsageError("unknown argument \"" + std::string(arg) + "\"");
        }
    }
    for (std::size_t a = 0; a < options.Vary.size(); ++a)
        for (std::size_t b = a + 1; b < options.Vary.size(); ++b)
            if (options.Vary[a].Index == options.Vary[b].Index)
                throw TUsageError("--vary: \"" + DefaultLoopVariables()[options.Vary[a].Index].Name + "\" given twice");
    if (options.Output.empty())
        throw TUsageError("-o needs a file name");
    if (options.Resume && options.Output == "-")
        throw TUsageError("--resume needs a results file; standard output cannot be continued");
    if (!options.ThreadingModel.empty() && !options.Engine && !options.RegisterLibrary)
        throw TUsageError("--threading-model goes with --engine or --register-engine");
#ifdef KORU_WITH_SETTINGS
    if (options.RegisterLibrary) {
        const QString clsid = QString::fromStdString(KoruEngineClassId());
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
        exitNow = true;
    }
#endif
    return options;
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

int Run(const TOptions& options)
{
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
            coil.Set_CoilModel(TBStr(Utf8ToWide(*options.Model)));
        return coil;
    };
    const TKoruCoil coil = createEngine();

    // The points this run writes, counted in the grid's one order.
    std::array<double, LoopVariableCount> steps{};
    for (int k = 0; k < LoopVariableCount; ++k)
        steps[static_cast<std::size_t>(k)] = LoopStep(vars[static_cast<std::size_t>(k)]);
    const TSweepGrid grid = TSweepGrid::FromTable(vars, steps);
    TSweepPlan plan;
    plan.Part = options.Shard.Index - 1;
    plan.Parts = options.Shard.Count;
    plan.Header = options.Shard.Index == 1 || options.ShardHeader;
    const std::int64_t first = grid.SliceStart(plan.Part, plan.Parts);
    const std::int64_t last = grid.SliceStart(plan.Part + 1, plan.Parts);

    if (options.DryRun) {
        const double bytes = EstimateResultsSize(grid, coil, first, last, plan.Header);
        std::printf("%lld points\nexpected size of the results file: %s (%.0f bytes)\n", static_cast<long long>(last - first),
                    SizeText(bytes).c_str(), bytes);
        return 0;
    }

    const bool toStdout = options.Output == "-";
    TResultsFile file(options.Output);
    TResultsStream stream(stdout, "standard output");
    TResultsSink& sink = toStdout ? static_cast<TResultsSink&>(stream) : file;

    if (options.Resume) {
        // Read only; a file that does not fit is refused before anything is written.
        const TResumeState state =
            ExamineResultsFile(options.Output, plan.Header, last - first,
                               [&](std::int64_t i) { return LineAtPoint(grid, coil, first + i); });
        if (state.Exists) {
            file.ResumeAt(state.Keep);
            plan.HeaderPresent = state.HeaderPresent;
            plan.Done = state.Lines;
            std::fprintf(stderr, "Continuing %s after %lld of %lld points%s\n", options.Output.c_str(),
                         static_cast<long long>(state.Lines), static_cast<long long>(last - first),
                         state.Cut > 0 ? " (a partial last line cut)" : "");
        }
    }

    const bool terminal = StderrIsTerminal();
    if (terminal && !toStdout) {
        const double bytes = EstimateResultsSize(grid, coil, first, last, plan.Header);
        if (bytes > LargeRunBytes)
            std::fprintf(stderr, "koru-sweep: this run writes %lld points, about %s, to %s\n",
                         static_cast<long long>(last - first), SizeText(bytes).c_str(), options.Output.c_str());
    }

    int jobs = static_cast<int>(options.Jobs.value_or(UsableCpus()));
    if (jobs > 1 && !EngineAllowsThreads(KoruEngineClassId())) {
        if (options.Jobs)
            std::fprintf(stderr, "koru-sweep: the engine does not declare that it may be used from several threads; "
                                 "running one worker\n");
        jobs = 1;
    }
    plan.Jobs = jobs;
    plan.Workers.EnterThread = EnterWorkerThread;
    plan.Workers.CreateEngine = createEngine;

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

    switch (outcome) {
    case TSweepOutcome::soError:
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

} // namespace

int main(int argc, char** argv)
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
        argc = static_cast<int>(args.size());
        argv = pointers.data();
        RegisterSimEngine();
#ifdef KORU_WITH_SETTINGS
        InstallEngineLookup();
#endif
        bool exitNow = false;
        const TOptions options = ParseArguments(argc, argv, exitNow);
        if (exitNow)
            return 0;
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        return Run(options);
    } catch (const EResumeRefused& e) {
        std::fprintf(stderr, "koru-sweep: --resume: %s\n", e.what());
        return ExitUsage;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "koru-sweep: %s\nTry 'koru-sweep --help' for more information.\n", e.what());
        return ExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "koru-sweep: %s\n", e.what());
        return ExitFailure;
    }
}
