// Parallel runs, slices and continued files against the file of one serial run of the same grid,
// with the built-in engine and with the test engine library.
#include "FileBytes.h"
#include "TempDir.h"
#include "engine/ComCreate.h"
#include "study/ResumeCheck.h"
#include "study/SweepRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

const std::string TestEngineClass = "{7E57E761-0E00-4C0A-9E11-0000000000A2}";

class TQuietObserver final : public TSweepObserver {
public:
    std::function<void()> OnStep; // on every point written
    void SetStatusText(const std::string& text) override { Status = text; }
    void SetModelText(const std::string&) override {}
    void SetProgressStep(std::int64_t) override {}
    void SetProgressPosition(std::int64_t) override {}
    void SetProgressMin(std::int64_t) override {}
    void SetProgressMax(std::int64_t) override {}
    void StepProgress() override
    {
        if (OnStep)
            OnStep();
    }
    void ShowMessage(const std::string&) override {}
    void ProcessMessages() override {}
    std::string Status;
};

// The first `lines` lines of a file's text.
std::string FirstLines(const std::string& text, std::size_t lines)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

struct ParallelSweep : testing::TestWithParam<bool> {
    TTempDir Dir;
    TLoopVariables Vars = DefaultLoopVariables();
    std::array<bool, LoopVariableCount> Checked{};
    std::string Class; // the engine's class; the test engine when the parameter says so

    ParallelSweep()
    {
        // Four levels of odd counts: 3 x 4 x 5 x 7 = 420 points, Suction innermost.
        const std::int32_t counts[4] = {3, 4, 5, 7};
        for (int i = 0; i < LoopVariableCount; ++i) {
            Vars[i].Count = counts[i];
            if (!Vars[i].Checked)
                RenumberOnCheck(Vars, i);
            Checked[i] = true;
        }
        if (GetParam()) {
            Class = TestEngineClass;
            RegisterEngineLibrary(Class, KORU_LIB_DIR "/libkoru_test_engine.so", "Both");
        }
    }
    ~ParallelSweep() override
    {
        for (const char* name : {"KORU_TEST_ENGINE_FAIL", "KORU_TEST_ENGINE_FAIL_WHEN", "KORU_TEST_ENGINE_CALC_ERROR_WHEN"})
            unsetenv(name);
        ClearEngineLibraries();
    }

    TKoruCoil Engine() const { return Class.empty() ? CoKoruCoil::Create() : CoKoruCoil::Create(Class); }

    // Runs with the plan into `file`; returns the outcome.
    TSweepOutcome Run(TSweepPlan plan, const std::string& file, TQuietObserver* observer = nullptr,
                      std::optional<std::uint64_t> resumeAt = std::nullopt)
    {
        TQuietObserver quiet;
        TSweepRun run(observer ? *observer : quiet);
        plan.Workers.CreateEngine = [this] { return Engine(); };
        run.SetPlan(plan);
        TResultsFile sink(file);
        if (resumeAt)
            sink.ResumeAt(*resumeAt);
        const TKoruCoil coil = Engine();
        const TSweepOutcome outcome = run.Run(coil, Vars, Checked, sink);
        LastDone = run.PointsDone();
        return outcome;
    }
    std::string Serial(const std::string& name = "serial.csv")
    {
        EXPECT_EQ(Run({}, Dir / name), TSweepOutcome::soReady);
        return Slurp(Dir / name);
    }
    TSweepPlan Jobs(int jobs) const
    {
        TSweepPlan plan;
        plan.Jobs = jobs;
        return plan;
    }
    // The line the run writes at point i, for ExamineResultsFile.
    std::function<std::string(std::int64_t)> LineOf(const std::string& serial, std::int64_t first = 0)
    {
        return [serial, first](std::int64_t i) {
            const std::string upTo = FirstLines(serial, static_cast<std::size_t>(first + i + 2));
            return upTo.substr(FirstLines(serial, static_cast<std::size_t>(first + i + 1)).size());
        };
    }
    std::int64_t LastDone = 0;
};

INSTANTIATE_TEST_SUITE_P(Engines, ParallelSweep, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "TestEngine" : "BuiltIn"; });

// Failures and calculation errors are injected through the test engine.
struct ParallelSweepFailures : ParallelSweep {};
INSTANTIATE_TEST_SUITE_P(TestEngine, ParallelSweepFailures, testing::Values(true));

} // namespace

TEST_P(ParallelSweep, WorkersWriteTheSerialFile)
{
    const std::string serial = Serial();
    ASSERT_EQ(std::count(serial.begin(), serial.end(), '\n'), 421);
    for (int jobs : {2, 3, 4, 8}) {
        EXPECT_EQ(Run(Jobs(jobs), Dir / "parallel.csv"), TSweepOutcome::soReady) << jobs;
        EXPECT_EQ(Slurp(Dir / "parallel.csv"), serial) << jobs << " jobs";
    }
}

// Only the first slice has the header (unless every one is given it), so that the slices joined
// in order are the serial file.
TEST_P(ParallelSweep, SlicesJoinedAreTheSerialFile)
{
    const std::string serial = Serial();
    for (int parts : {1, 2, 3, 7, 500}) {
        for (int jobs : {1, 3}) {
            std::string joined;
            for (int part = 0; part < parts; ++part) {
                TSweepPlan plan = Jobs(jobs);
                plan.Part = part;
                plan.Parts = parts;
                plan.Header = part == 0;
                ASSERT_EQ(Run(plan, Dir / "part.csv"), TSweepOutcome::soReady);
                joined += Slurp(Dir / "part.csv");
            }
            EXPECT_EQ(joined, serial) << parts << " parts, " << jobs << " jobs";
        }
    }
    TSweepPlan plan;
    plan.Part = 2;
    plan.Parts = 3;
    plan.Header = true;
    ASSERT_EQ(Run(plan, Dir / "part.csv"), TSweepOutcome::soReady);
    const std::string part = Slurp(Dir / "part.csv");
    EXPECT_EQ(part.substr(0, ResultsHeader.size()), ResultsHeader);
    const std::string lines = part.substr(ResultsHeader.size());
    EXPECT_EQ(lines, serial.substr(serial.size() - lines.size()));
}

// A file cut anywhere, even inside the header or a line, continues to the serial file.
TEST_P(ParallelSweep, ContinuedFileIsTheSerialFile)
{
    const std::string serial = Serial();
    const std::size_t lineEnd = FirstLines(serial, 30).size();
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, ResultsHeader.size(), ResultsHeader.size() + 1, lineEnd - 1,
                            lineEnd, lineEnd + 40, serial.size() - 1, serial.size()}) {
        for (int jobs : {1, 3}) {
            Spit(Dir / "cut.csv", serial.substr(0, cut));
            const TResumeState state = ExamineResultsFile(Dir / "cut.csv", true, 420, LineOf(serial));
            ASSERT_TRUE(state.Exists);
            TSweepPlan plan = Jobs(jobs);
            plan.HeaderPresent = state.HeaderPresent;
            plan.Done = state.Lines;
            ASSERT_EQ(Run(plan, Dir / "cut.csv", nullptr, state.Keep), TSweepOutcome::soReady) << cut;
            EXPECT_EQ(Slurp(Dir / "cut.csv"), serial) << "cut at " << cut << ", " << jobs << " jobs";
            EXPECT_EQ(LastDone, 420);
        }
    }
}

// A failing engine call at grid point k, in whichever worker meets it: the file holds the header
// and exactly the lines before k, as a serial run leaves it.
TEST_P(ParallelSweepFailures, FailureAtAPointLeavesTheLinesBeforeIt)
{
    const std::string whole = Serial("whole.csv");
    // The first point with Vfi 3.5 (value 1 of 3), WBi 18 (value 2 of 5) and te 4 (value 0 of 7);
    // later points that meet the condition fail too, and the first one counts.
    const std::int64_t k = ((1 * 4 + 0) * 5 + 2) * 7 + 0;
    setenv("KORU_TEST_ENGINE_FAIL", "Get_Qt", 1);
    setenv("KORU_TEST_ENGINE_FAIL_WHEN", "Vfi=3.5,WBi=18,te=4", 1);
    EXPECT_EQ(Run({}, Dir / "serial.csv"), TSweepOutcome::soError);
    const std::string serial = Slurp(Dir / "serial.csv");
    EXPECT_EQ(serial, FirstLines(whole, static_cast<std::size_t>(k + 1)));
    for (int jobs : {2, 4}) {
        EXPECT_EQ(Run(Jobs(jobs), Dir / "parallel.csv"), TSweepOutcome::soError) << jobs;
        EXPECT_EQ(Slurp(Dir / "parallel.csv"), serial) << jobs << " jobs";
    }
}

TEST_P(ParallelSweepFailures, CalculationErrorKeepsEveryLine)
{
    setenv("KORU_TEST_ENGINE_CALC_ERROR_WHEN", "WBi=18,te=4", 1);
    EXPECT_EQ(Run({}, Dir / "serial.csv"), TSweepOutcome::soCalcError);
    EXPECT_EQ(Run(Jobs(3), Dir / "parallel.csv"), TSweepOutcome::soCalcError);
    const std::string parallel = Slurp(Dir / "parallel.csv");
    EXPECT_EQ(parallel, Slurp(Dir / "serial.csv"));
    EXPECT_EQ(std::count(parallel.begin(), parallel.end(), '\n'), 421);
}

// A stop in the middle leaves an unbroken run of whole lines from the start; continuing the file
// gives the serial file.
TEST_P(ParallelSweep, StoppedRunContinuesToTheSerialFile)
{
    const std::string serial = Serial();
    for (int jobs : {1, 3}) {
        TQuietObserver observer;
        TSweepRun* running = nullptr;
        int steps = 0;
        TSweepPlan plan = Jobs(jobs);
        plan.Workers.CreateEngine = [this] { return Engine(); };
        TSweepRun run(observer);
        running = &run;
        observer.OnStep = [&] {
            if (++steps == 100)
                running->RequestStop();
        };
        run.SetPlan(plan);
        TResultsFile sink(Dir / "stopped.csv");
        const TKoruCoil coil = Engine();
        ASSERT_EQ(run.Run(coil, Vars, Checked, sink), TSweepOutcome::soStopped);
        const std::string stopped = Slurp(Dir / "stopped.csv");
        const auto lines = std::count(stopped.begin(), stopped.end(), '\n');
        EXPECT_GE(lines, 101);
        EXPECT_LT(lines, 421);
        EXPECT_EQ(stopped, FirstLines(serial, static_cast<std::size_t>(lines)));
        EXPECT_EQ(observer.Status, "Stopped... (" + std::to_string(lines - 1) + " of 420 Points written)");

        const TResumeState state = ExamineResultsFile(Dir / "stopped.csv", true, 420, LineOf(serial));
        EXPECT_EQ(state.Lines, lines - 1);
        TSweepPlan resume = Jobs(jobs);
        resume.HeaderPresent = true;
        resume.Done = state.Lines;
        ASSERT_EQ(Run(resume, Dir / "stopped.csv", nullptr, state.Keep), TSweepOutcome::soReady);
        EXPECT_EQ(Slurp(Dir / "stopped.csv"), serial) << jobs << " jobs";
    }
}

// Files that are not an interrupted run of this grid are refused, and nothing is written to them.
TEST_P(ParallelSweep, FilesOfAnotherGridAreRefused)
{
    const std::string serial = Serial();
    // Lines shifted by one point, as a grid that starts one step later writes them.
    const std::string shifted = std::string(ResultsHeader) + FirstLines(serial, 21).substr(FirstLines(serial, 2).size());
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Header;
        std::int64_t Points;
    } cases[] = {
        {"another first point", shifted, true, 420},
        {"another last point", FirstLines(serial, 20).substr(0, FirstLines(serial, 19).size()) +
                                   FirstLines(serial, 40).substr(FirstLines(serial, 39).size()),
         true, 420},
        {"more lines than points", FirstLines(serial, 30), true, 20},
        {"no header", serial.substr(ResultsHeader.size(), 500), true, 420},
        {"a header where none belongs", FirstLines(serial, 10), false, 420},
        {"not a results file", "Name,Value\r\nx,1\r\n", true, 420},
    };
    for (const Case& c : cases) {
        Spit(Dir / "other.csv", c.Bytes);
        EXPECT_THROW(ExamineResultsFile(Dir / "other.csv", c.Header, c.Points, LineOf(serial)), EResumeRefused) << c.Name;
        EXPECT_EQ(Slurp(Dir / "other.csv"), c.Bytes) << c.Name;
    }
    EXPECT_FALSE(ExamineResultsFile(Dir / "missing.csv", true, 420, LineOf(serial)).Exists);
}
