/*
 * Runs whole sweeps through TSweepRun and checks what each leaves behind: the lines of the results
 * file, the order of the engine calls, the observer's texts and the outcome. The fixture owns one
 * fake coil, one observer, one run object and one set of loop settings, so a second sweep in the
 * same test starts from the state the first one left. The same fixture is extended to drive an
 * engine loaded from a shared library, steered through environment variables. Tests without the
 * fixture then cover the text side: number formatting, file names, the words on failed points and
 * the check before a file is replaced.
 */
#include "study/SweepRun.h"
#include "study/FailedPointsText.h"
#include "study/InterruptedRun.h"

#include "engine/ComCreate.h"

#include "FakeCoil.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

// Keeps status and progress calls in one list, Events, so that a test can check their order
// relative to each other. Steps are only counted and the model text is held apart; otherwise a run
// of 20 points would put 20 more entries between the ones compared.
class TRecordingObserver final : public TSweepObserver {
public:
    std::vector<std::string> Events;
    std::vector<std::string> Messages;
    std::string Status, Model;
    std::int64_t Steps = 0;
    // Runs inside the sweep, on the sweep's own call stack. Tests use it to ask for a stop or to
    // start a second run while the first is still under way.
    std::function<void()> OnProcessMessages;

    void SetStatusText(const std::string& t) override { Status = t; Events.push_back("status " + t); }
    void SetModelText(const std::string& t) override { Model = t; }
    void SetProgressStep(std::int64_t v) override { Events.push_back("step " + std::to_string(v)); }
    void SetProgressPosition(std::int64_t v) override { Events.push_back("position " + std::to_string(v)); }
    void SetProgressMin(std::int64_t v) override { Events.push_back("min " + std::to_string(v)); }
    void SetProgressMax(std::int64_t v) override { Events.push_back("max " + std::to_string(v)); }
    void StepProgress() override { ++Steps; }
    void ShowMessage(const std::string& t) override { Messages.push_back(t); }
    void ProcessMessages() override
    {
        // Calling an empty std::function throws std::bad_function_call, and most tests leave the
        // hook unset.
        if (OnProcessMessages)
            OnProcessMessages();
    }
};

// Binary mode keeps CR LF as it stands, which Lines depends on. A file that cannot be opened gives
// an empty string, so tests that care whether the file exists ask the file system.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at CR LF and drops the terminators: "a\r\nb\r\n" gives two entries, not three. A last
// line without CR LF fails the test and is left out of the result.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Members are built in the order written and destroyed in reverse. Fake has to stand before Coil,
// which is made from its address, and Observer before Run, which is constructed with it.
struct SweepFixture : testing::Test {
    TTempDir Dir;
    TFakeCoil Fake;
    TKoruCoil Coil = TFakeCoil::Wrap(&Fake);
    TRecordingObserver Observer;
    TSweepRun Run{Observer};
    TLoopVariables Vars = DefaultLoopVariables();
    // Indices are 0 for Vfi, 1 for DBi, 2 for WBi and 3 for te. With only Vfi checked, the default
    // settings give a run of 4 points.
    std::array<bool, 4> Checked{true, false, false, false};

    // The flag and the loop number have to change together. The order of the calls sets the
    // nesting: each variable checked later turns inside those checked before it, so Check(1) on a
    // fresh fixture puts DBi inside Vfi.
    void Check(int index)
    {
        Checked[index] = true;
        RenumberOnCheck(Vars, index);
    }
    TSweepOutcome Sweep(const std::string& path)
    {
        // The file object is local, so it is destroyed before the test reads the path.
        TResultsFile file(path);
        return Run.Run(Coil, Vars, Checked, file);
    }
};

// The defaults are four values of Vfi, 2 to 5, and five of DBi, 25 to 35, hence 4 * 5 = 20 points.
TEST_F(SweepFixture, TwoVariablesWriteTheGridInNestingOrder)
{
    Check(1);
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    EXPECT_EQ(Observer.Status, "Ready... (20 Points)");
    EXPECT_EQ(Observer.Model, "Fake-1");

    const auto lines = Lines(ReadFile(path));
    // The header and 20 points. This must be an ASSERT, because the lines below index into the
    // vector.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    EXPECT_EQ(lines[1], "0.500, 0.250, 2.00, 25.00, 18.00, 6.00, 12.500, 9.250, 15.00, 13.00");
    EXPECT_EQ(lines[2], "0.500, 0.250, 2.00, 27.50, 18.00, 6.00, 12.500, 9.250, 17.50, 13.00");
    // Point 5, counted from 0, is the first after DBi has gone through its five values: Vfi moves
    // on to 3 and DBi is back at 25.
    EXPECT_EQ(lines[6], "0.500, 0.250, 3.00, 25.00, 18.00, 6.00, 12.500, 9.250, 15.00, 13.00");
    EXPECT_EQ(lines[20], "0.500, 0.250, 5.00, 35.00, 18.00, 6.00, 12.500, 9.250, 25.00, 13.00");

    // Progress set up in order, stepped once a point, back to 0 at the end.
    const std::vector<std::string> expected = {"step 1", "position 0", "min 0", "max 20", "status Busy...",
                                               "position 0", "status Ready... (20 Points)"};
    EXPECT_EQ(Observer.Events, expected);
    EXPECT_EQ(Observer.Steps, 20);
    // DBi has 5 values and so 4 gaps: (35 - 25) / 4 = 2.5.
    EXPECT_DOUBLE_EQ(Run.Steps()[1], 2.5);
}

TEST_F(SweepFixture, EngineCallSequence)
{
    Check(1);
    Sweep(Dir / "Results.csv");
    // The four inputs are read before the first Set, since they are what gets restored at the end.
    // Each loop variable set is followed by the model and Vfi being read and written back, and
    // CalcError is read before any result. The list ends with the first call of the second point,
    // which shows that the outer Vfi is not started over there.
    const std::vector<std::string> head = {
        "Get_CoilModel", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te",
        "Set_Vfi 2", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Set_DBi 25", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Calculate", "Get_CalcError",
        "Get_ma", "Get_Qai", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te", "Get_Qt", "Get_Qs", "Get_DBo", "Get_WBo",
        "Set_DBi 27.5"};
    // Guards the iterator arithmetic below; with fewer calls, begin() + head.size() would run past
    // the end.
    ASSERT_GE(Fake.Calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(Fake.Calls.begin(), Fake.Calls.begin() + static_cast<long>(head.size())), head);

    // The saved inputs come back, then one more calculation.
    const std::vector<std::string> tail = {"Set_Vfi 1.5", "Set_DBi 26", "Set_WBi 18", "Set_te 6", "Calculate"};
    EXPECT_EQ(std::vector<std::string>(Fake.Calls.end() - 5, Fake.Calls.end()), tail);
    // The last point had Vfi 5 and DBi 35, so these values can only come from the restore.
    EXPECT_DOUBLE_EQ(Fake.Vfi, 1.5);
    EXPECT_DOUBLE_EQ(Fake.DBi, 26);
}

TEST_F(SweepFixture, NoVariableCheckedEmptiesTheFileAndLeavesTheEngineAlone)
{
    // Undoes both halves of the fixture's starting state, the loop number and the flag.
    RenumberOnUncheck(Vars, 0);
    Checked[0] = false;
    const std::string path = Dir / "Results.csv";
    // The unnamed stream is destroyed at the end of the statement, so the old contents are on disk
    // before the sweep starts.
    std::ofstream(path) << "old contents";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    // Not even a header is written, though the old contents are gone.
    EXPECT_EQ(ReadFile(path), "");
    // With no points to run, the inputs are neither saved nor restored, and there is no closing
    // Calculate.
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{"Get_CoilModel"});
    EXPECT_EQ(Observer.Status, "Ready... (0 Points)");
}

TEST_F(SweepFixture, SingleValueAndReversedRanges)
{
    // With a Count of 1 only Start is used: every line has 3.25, although End keeps its default.
    Vars[0].Count = 1;
    Vars[0].Start = 3.25;
    Check(1);
    // Start above End gives a negative step: (25 - 35) / 2 = -5, so the values are 35, 30 and 25.
    Vars[1].Start = 35;
    Vars[1].End = 25;
    Vars[1].Count = 3;
    const std::string path = Dir / "Results.csv";
    Sweep(path);
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 4u);
    // 28 characters reach just into the WBi column, so the whole DBi field and its separator are
    // compared.
    EXPECT_EQ(lines[1].substr(0, 28), "0.500, 0.250, 3.25, 35.00, 1");
    EXPECT_EQ(lines[2].substr(0, 28), "0.500, 0.250, 3.25, 30.00, 1");
    EXPECT_EQ(lines[3].substr(0, 28), "0.500, 0.250, 3.25, 25.00, 1");
    EXPECT_EQ(Observer.Status, "Ready... (3 Points)");
}

TEST_F(SweepFixture, CalculationErrorWritesEveryLineAndIsClearedNextRun)
{
    // Counted from 0, this is the third of the four points.
    Fake.CalcErrorAtCalculate = 2;
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soCalcError);
    EXPECT_EQ(Observer.Status, "Calculation error...");
    // The header and all four points: a calculation error is remembered, but it does not end the
    // loop as an engine failure does.
    EXPECT_EQ(Lines(ReadFile(path)).size(), 5u);
    EXPECT_TRUE(Run.CalcError());

    // Nothing is reset by the test between the two sweeps, so Run itself has to drop the error of
    // the first.
    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    EXPECT_FALSE(Run.CalcError());
    EXPECT_EQ(Observer.Status, "Ready... (4 Points)");
}

TEST_F(SweepFixture, EngineFailureMidRunKeepsCompletedLines)
{
    Check(1);
    Fake.FailCall = "Get_Qt";
    // Seven reads of Get_Qt succeed and the eighth fails, so the eighth point never becomes a
    // line.
    Fake.FailAfter = 7;
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soError);
    EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Data file or connection error..."});
    EXPECT_EQ(Observer.Status, "Error...");
    // The user sees the general message above; the engine's own words are kept here.
    EXPECT_EQ(Run.FailureText(), "engine exploded");
    EXPECT_EQ(Lines(ReadFile(path)).size(), 8u); // header and seven points
    // The saved inputs are not written back after a failure.
    EXPECT_NE(Fake.Calls.back(), "Calculate");
}

TEST_F(SweepFixture, NotConnected)
{
    TKoruCoil none;
    // Constructing the results file must not create it, or the check for its absence at the end
    // would fail.
    TResultsFile file(Dir / "Results.csv");
    EXPECT_EQ(Run.Run(none, Vars, Checked, file), TSweepOutcome::soNotConnected);
    EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Not Connected..."});
    // The run is turned away before any status or progress call.
    EXPECT_TRUE(Observer.Events.empty());
    EXPECT_FALSE(std::filesystem::exists(Dir / "Results.csv"));
}

TEST_F(SweepFixture, ResultsFileThatCannotBeCreatedOrWritten)
{
    // Three ways to fail: a directory in place of the file, a path that goes through a plain file,
    // and /dev/full, which opens normally but refuses the written data.
    std::filesystem::create_directory(Dir / "folder");
    std::ofstream(Dir / "plainfile") << "x";
    const std::string paths[] = {Dir / "folder", Dir / "plainfile/Results.csv", "/dev/full"};
    for (const auto& path : paths) {
        Fake.Calls.clear();
        // Messages pile up in the observer, so the comparison with a single message needs a clean
        // list for each path.
        Observer.Messages.clear();
        EXPECT_EQ(Sweep(path), TSweepOutcome::soError) << path;
        EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Data file or connection error..."}) << path;
        EXPECT_EQ(Observer.Status, "Error...") << path;
        // The failure text has to name the file, because the message shown is the same for file
        // and connection errors.
        EXPECT_NE(Run.FailureText().find(path), std::string::npos) << Run.FailureText();
    }
    // A file that cannot be created: only the model name was read from the engine.
    Fake.Calls.clear();
    Sweep(Dir / "folder");
    // The file is therefore opened before the inputs are saved or any of them is set.
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{"Get_CoilModel"});
}

TEST_F(SweepFixture, StopKeepsTheLinesWrittenAndRestoresTheEngine)
{
    Check(1);
    Check(2);
    // With no minimum time between breaths, the run calls ProcessMessages once a point, which
    // makes the tenth breath the tenth point on any machine.
    Run.SetBreatheInterval(std::chrono::steady_clock::duration::zero());
    int breaths = 0;
    Observer.OnProcessMessages = [&] {
        if (++breaths == 10)
            Run.RequestStop();
    };
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soStopped);
    // The header and ten points: the stop takes effect before another line is written.
    EXPECT_EQ(Lines(ReadFile(path)).size(), 11u);
    EXPECT_EQ(Observer.Status, "Stopped... (10 of 100 Points written)");
    // Unlike an engine failure, a stop puts the saved inputs back and calculates once more.
    EXPECT_DOUBLE_EQ(Fake.Vfi, 1.5);
    EXPECT_EQ(Fake.Calls.back(), "Calculate");
}

// The status names a calculation error only if the failing point was calculated before the stop.
// In the first case point 1 fails and the stop comes after three points; in the second the run
// ends after points 0 and 1, short of the bad point 2.
TEST_F(SweepFixture, StopAfterACalculationErrorSaysBoth)
{
    Run.SetBreatheInterval(std::chrono::steady_clock::duration::zero());
    const std::string path = Dir / "Results.csv";
    struct Case {
        int errorAt; // 0-based point whose calculation fails
        int stopAt;  // points written when the stop is asked for
        const char* status;
        bool calcError;
    } cases[] = {
        {1, 3, "Stopped... (3 of 4 Points written), Calculation error...", true},
        {2, 2, "Stopped... (2 of 4 Points written)", false}, // the bad point was never reached
    };
    for (const auto& c : cases) {
        // Without this the calculations of the case before would still be counted, and errorAt
        // would no longer be a point of this run.
        Fake.Calculates = 0;
        Fake.CalcErrorAtCalculate = c.errorAt;
        int breaths = 0;
        // The hook refers to this pass's own counter and case, so it has to be set anew in every
        // pass.
        Observer.OnProcessMessages = [&] {
            if (++breaths == c.stopAt)
                Run.RequestStop();
        };
        EXPECT_EQ(Sweep(path), TSweepOutcome::soStopped) << c.status;
        EXPECT_EQ(Observer.Status, c.status);
        EXPECT_EQ(Run.CalcError(), c.calcError) << c.status;
        EXPECT_EQ(Lines(ReadFile(path)).size(), static_cast<std::size_t>(c.stopAt + 1)) << c.status;
    }
}

// Works out each expected point independently with a hand-written odometer and compares it with
// the file, for chains of three and four variables in mixed order.
TEST_F(SweepFixture, DeepNestingWithOddCountsVisitsTheGridInNestingOrder)
{
    // Each variable's values spelled out, so that the expected grid does not come from the step rule.
    const std::vector<std::vector<double>> values = {{2, 3, 4}, {25, 30, 35}, {16, 17, 18, 19, 20}, {4, 6, 8}};
    // Start, End and Count for each variable. They have to agree with the lists above: {16, 20, 5}
    // must mean 16, 17, 18, 19, 20.
    const double ranges[][3] = {{2, 4, 3}, {25, 35, 3}, {16, 20, 5}, {4, 8, 3}};
    // A variable that is not in the chain has to show these values in every line.
    const double untouched[] = {1.5, 26, 18, 6}; // the fake engine's inputs before the run
    // Outermost variable first. {3, 0, 2} turns te slowest and WBi fastest, which makes 3 * 3 * 5
    // = 45 points; {3, 2, 1, 0} makes 135.
    const std::vector<std::vector<int>> chains = {{3, 0, 2}, {2, 3, 1}, {1, 3, 0, 2}, {3, 2, 1, 0}};
    const std::string path = Dir / "Results.csv";
    for (const auto& chain : chains) {
        // Each chain starts from the defaults with Vfi taken out; otherwise Vfi would keep the
        // first place in every nesting.
        Vars = DefaultLoopVariables();
        RenumberOnUncheck(Vars, 0);
        Checked = {false, false, false, false};
        for (int k = 0; k < LoopVariableCount; ++k) {
            Vars[k].Start = ranges[k][0];
            Vars[k].End = ranges[k][1];
            Vars[k].Count = static_cast<std::int32_t>(ranges[k][2]);
        }
        for (int k : chain)
            Check(k);

        // An odometer over the chain, the last variable turning fastest.
        std::vector<std::string> expected;
        // One index into values per level of the chain, all starting at the first value.
        std::vector<std::size_t> digit(chain.size(), 0);
        for (bool more = true; more;) {
            double point[4] = {untouched[0], untouched[1], untouched[2], untouched[3]};
            for (std::size_t level = 0; level < chain.size(); ++level)
                point[chain[level]] = values[static_cast<std::size_t>(chain[level])][digit[level]];
            char text[128];
            std::snprintf(text, sizeof text, "%0.2f, %0.2f, %0.2f, %0.2f", point[0], point[1], point[2], point[3]);
            expected.push_back(text);
            // Stays false when every digit wraps round, which happens just after the last point
            // and ends the loop.
            more = false;
            // Testing before the decrement lets an unsigned level run down to 0 without wrapping.
            for (std::size_t level = chain.size(); level-- > 0;) {
                if (++digit[level] < values[static_cast<std::size_t>(chain[level])].size()) {
                    more = true;
                    break;
                }
                // This digit is used up: it goes back to its first value and the next outer one is
                // advanced. With three values each, digits 0, 2 become 1, 0.
                digit[level] = 0;
            }
        }

        ASSERT_EQ(Sweep(path), TSweepOutcome::soReady);
        const auto lines = Lines(ReadFile(path));
        // Has to stop the test on a mismatch, since the loop below reads lines[i + 1] for every
        // expected point.
        ASSERT_EQ(lines.size(), expected.size() + 1);
        EXPECT_EQ(Observer.Status, "Ready... (" + std::to_string(expected.size()) + " Points)");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Columns 3 to 6, Vfi to te, as the engine reported them.
            const std::string& line = lines[i + 1];
            // Steps over the first two separators to the start of the third field. In "0.500,
            // 0.250, 2.00, ..." that is position 14.
            std::size_t from = line.find(", ", line.find(", ") + 2) + 2;
            std::size_t to = from;
            // Each pass moves just beyond the next separator, so after four passes two characters
            // too many are covered; the comparison takes them off again.
            for (int field = 0; field < 4; ++field)
                to = line.find(", ", to) + 2;
            ASSERT_EQ(line.substr(from, to - 2 - from), expected[i]) << "point " << i << " of chain " << chain.size();
        }
    }
}

TEST_F(SweepFixture, NeverReentered)
{
    // Doubles as the mark for "not tried yet": once the inner run has answered soBusy, the hook
    // does not try again.
    TSweepOutcome inner = TSweepOutcome::soReady;
    Run.SetBreatheInterval(std::chrono::steady_clock::duration::zero());
    Observer.OnProcessMessages = [&] {
        if (inner == TSweepOutcome::soReady) {
            TResultsFile other(Dir / "Other.csv");
            inner = Run.Run(Coil, Vars, Checked, other);
        }
    };
    EXPECT_EQ(Sweep(Dir / "Results.csv"), TSweepOutcome::soReady);
    EXPECT_EQ(inner, TSweepOutcome::soBusy);
    // The refused run must not touch its file, not even to create it.
    EXPECT_FALSE(std::filesystem::exists(Dir / "Other.csv"));
    // The outer run still writes its header and all four points.
    EXPECT_EQ(Lines(ReadFile(Dir / "Results.csv")).size(), 5u);
}

#ifndef _WIN32
// The same run against an engine library reached through the creation layer, as Connect makes it:
// the test engine logs each call and fails where it is told to.
const std::string TestEngineClass = "{7E57E761-0E00-4C0A-9E11-0000000000A1}";

// Reuses the fixture's settings and observer but replaces Coil with an engine made by class id.
// The engine is told through environment variables where to log and which call should fail.
struct TestEngineSweep : SweepFixture {
    // Set after the base class is built, so Dir already exists.
    std::string Log = Dir / "engine.log";

    TestEngineSweep()
    {
        RegisterEngineLibrary(TestEngineClass, KORU_LIB_DIR "/libkoru_test_engine.so");
        Set("KORU_TEST_ENGINE_LOG", Log);
    }
    // Environment and library registrations belong to the whole process, so whatever a test has
    // set must go before the next one runs.
    ~TestEngineSweep() override
    {
        for (const char* name : {"KORU_TEST_ENGINE_LOG", "KORU_TEST_ENGINE_FAIL", "KORU_TEST_ENGINE_FAIL_CODE",
                                 "KORU_TEST_ENGINE_FAIL_WHEN", "KORU_TEST_ENGINE_CALC_ERROR_WHEN"})
            unsetenv(name);
        ClearEngineLibraries();
    }
    static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
    TSweepOutcome SweepEngine(const std::string& path)
    {
        // A new engine for every sweep, created after the test has set its variables.
        Coil = CoKoruCoil::Create(TestEngineClass);
        TResultsFile file(path);
        return Run.Run(Coil, Vars, Checked, file);
    }
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(Log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(TestEngineSweep, EngineCallOrderAndValues)
{
    Check(1);
    const std::string path = Dir / "Results.csv";
    ASSERT_EQ(SweepEngine(path), TSweepOutcome::soReady) << Run.FailureText();
    EXPECT_EQ(Observer.Model, "TEST-COIL");

    const std::vector<std::string> head = {
        "Create", "Get_CoilModel", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te",
        "Set_Vfi 2", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Set_DBi 25", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Calculate", "Get_CalcError",
        "Get_ma", "Get_Qai", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te", "Get_Qt", "Get_Qs", "Get_DBo", "Get_WBo",
        "Set_DBi 27.5"};
    const auto log = LogLines();
    ASSERT_GE(log.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(head.size())), head);
    // The engine's own starting inputs come back, then one more calculation.
    const std::vector<std::string> tail = {"Set_Vfi 2.5", "Set_DBi 27", "Set_WBi 19", "Set_te 5", "Calculate"};
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()), tail);
    // Twenty points and the one calculation after the restore.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Calculate"), 21);

    // Vfi 2, DBi 25, WBi 19, te 5: ma 0.6 * 2, Qai 0.5 * 2, Qt 1.2 * (25 - 5), Qs 1.2 * (25 - 19),
    // DBo (25 + 5) / 2, WBo (19 + 5) / 2, worked out by hand.
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[1], "1.200, 1.000, 2.00, 25.00, 19.00, 5.00, 24.000, 7.200, 15.00, 12.00");
    // The last point, by the same formulas: with Vfi 5 the flow ma is 3, so Qt is 3 * (35 - 5) =
    // 90 and Qs is 3 * (35 - 19) = 48.
    EXPECT_EQ(lines[20], "3.000, 2.500, 5.00, 35.00, 19.00, 5.00, 90.000, 48.000, 20.00, 12.00");
}

TEST_F(TestEngineSweep, SuccessCodesOtherThanSOkAreNoFailure)
{
    // S_FALSE is a success code in COM. A check for equality with S_OK instead of the sign of the
    // code would end these runs in soError.
    Set("KORU_TEST_ENGINE_FAIL_CODE", "1"); // S_FALSE
    for (const char* call : {"Calculate", "Get_Qt", "Set_CoilModel", "Get_CalcError"}) {
        // Replaces the name set in the pass before, so one call at a time returns the odd code.
        Set("KORU_TEST_ENGINE_FAIL", call);
        const std::string path = Dir / "Results.csv";
        EXPECT_EQ(SweepEngine(path), TSweepOutcome::soReady) << call << ": " << Run.FailureText();
        EXPECT_EQ(Lines(ReadFile(path)).size(), 5u) << call;
    }
}

TEST_F(TestEngineSweep, FailureAtAGridPointKeepsTheLinesBeforeIt)
{
    Check(1);
    Set("KORU_TEST_ENGINE_FAIL", "Get_Qt");
    // Ties the failure to the inputs and not to a call count: the third DBi value under the second
    // Vfi, which is the eighth point.
    Set("KORU_TEST_ENGINE_FAIL_WHEN", "Vfi=3,DBi=30");
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(SweepEngine(path), TSweepOutcome::soError);
    EXPECT_EQ(Observer.Status, "Error...");
    EXPECT_EQ(Run.FailureText(), "Test engine: Get_Qt failed");
    // Vfi 2 at five dry bulbs, then Vfi 3 at 25 and 27.5.
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 8u);
    // ma 0.6 * 3 and Qai 0.5 * 3, from the last point that was completed.
    EXPECT_EQ(lines[7].substr(0, 26), "1.800, 1.500, 3.00, 27.50,");
    // Nothing is restored after a failure.
    EXPECT_EQ(LogLines().back(), "Get_Qt");
}

TEST_F(TestEngineSweep, CalculationErrorAtAGridPoint)
{
    Check(1);
    // DBi is 30 once under each of the four Vfi values, so four points fail, and still all 20 are
    // written.
    Set("KORU_TEST_ENGINE_CALC_ERROR_WHEN", "DBi=30");
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(SweepEngine(path), TSweepOutcome::soCalcError);
    EXPECT_EQ(Observer.Status, "Calculation error...");
    EXPECT_EQ(Lines(ReadFile(path)).size(), 21u);
}
#endif

TEST(ResultsFormat, LineMatchesPrintfWithAPoint)
{
    // Picked for rounding. 0.125 and 0.3125 are held exactly and lie halfway between two printed
    // values, 0.135 and 2.675 are only near such a tie, and small negatives test how the sign is
    // kept.
    const double cases[][10] = {
        {0.5, 0.41, 2, 27, 19, 6, 12.5, 9.25, 14.1, 13.2},
        {-0.0005, 1e-9, -0.005, 0.125, 0.135, -1.005, 123456.789, -2.0005, 99.995, -99.995},
        {0.0625, 2.675, 1.115, 1e6, -1e-3, 0, 1.0005, 0.3125, 7.125, 8.375},
    };
    for (const auto& c : cases) {
        std::array<double, 10> values;
        std::copy(std::begin(c), std::end(c), values.begin());
        char line[MaxResultsLine];
        // Built from what the function returns, so the test does not depend on a terminating null
        // in the buffer.
        const std::string got(line, FormatResultsLine(values, line));
        char expected[1024];
        std::snprintf(expected, sizeof expected,
                      "%0.3f, %0.3f, %0.2f, %0.2f, %0.2f, %0.2f, %0.3f, %0.3f, %0.2f, %0.2f\r\n", c[0], c[1], c[2],
                      c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
        EXPECT_EQ(got, expected);
    }
}

// Only the last dot of the last path component can start an extension: "a.b.c" loses just ".c",
// and the dot in "dir.x/name" stays. An empty name still gets the ending.
TEST(ResultsFormat, FileNameRule)
{
    struct Case {
        const char *name, *expected;
    } cases[] = {
        {"Results", "/p/Results.csv"}, {"name.txt", "/p/name.csv"}, {"a.b", "/p/a.csv"},
        {"", "/p/.csv"},               {"a.b.c", "/p/a.b.csv"},     {"dir.x/name", "/p/dir.x/name.csv"},
        {"name.csv", "/p/name.csv"},
        // A last dot with digits alone after it belongs to the name, so that "run2.5" and
        // "run2.6" never share a file; digits mixed with letters are still an extension.
        {"run2.5", "/p/run2.5.csv"},   {"run.2", "/p/run.2.csv"},     {"1.25", "/p/1.25.csv"},
        {"v1.0.3", "/p/v1.0.3.csv"},   {"a.5.txt", "/p/a.5.csv"},    {"run2.5b", "/p/run2.csv"},
        {"run2.", "/p/run2.csv"},      {"d.1/name", "/p/d.1/name.csv"}, {"d.1/name.txt", "/p/d.1/name.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsFileName("/p/", c.name), c.expected) << c.name;
}

// The closing words on failed points, written out by hand: one and several, a slice that starts
// later in the grid, a file without a header, and a first failure that an earlier run wrote.
TEST(FailedPoints, TextCountsThemAndNamesTheFirstWithItsReason)
{
    TFailedPoints one;
    one.Count = 1;
    // Counted from 0 over the whole grid. The line number in the text is FirstPoint - First + 1,
    // and one more with a header: 3 - 0 + 2 = 5 in the first case, 3 - 2 + 1 = 2 in the second.
    one.FirstPoint = 3;
    // In the order of the results columns; the text shows the third to the sixth, Vfi to te.
    one.FirstValues = {0, 0, 2.5, 27, 19.1, 5, 0, 0, 27, 19};
    one.FirstReason = "face velocity below 0.5 m/s";
    TFailedPoints many = one;
    many.Count = 12;
    TFailedPoints earlier = many;
    // An empty reason stands for a failure taken over from an earlier run, whose values are then
    // not shown either.
    earlier.FirstReason.clear();
    const struct {
        const TFailedPoints* Failed;
        std::int64_t First;
        bool Header;
        const char* Expected;
    } cases[] = {
        {&one, 0, true, "1 point failed to calculate and is written with the engine's zeros; the first, line 5 of "
                        "out.csv (Vfi 2.50, DBi 27.00, WBi 19.10, te 5.00): face velocity below 0.5 m/s"},
        {&many, 2, false, "12 points failed to calculate and are written with the engine's zeros; the first, line 2 "
                          "of out.csv (Vfi 2.50, DBi 27.00, WBi 19.10, te 5.00): face velocity below 0.5 m/s"},
        {&earlier, 0, true, "12 points failed to calculate and are written with the engine's zeros; the first, line 5 "
                            "of out.csv, was written by the earlier run that this one continued"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailedPointsText(*c.Failed, c.First, c.Header, "out.csv"), c.Expected);
    // No failed points, no text.
    EXPECT_EQ(FailedPointsText(TFailedPoints{}, 0, true, "out.csv"), "");
}

// Lines of a grid of Vfi (outer) by `inner` values of DBi, as a run writes them, from point `skip`
// on, `count` of them.
std::string GridLines(int inner, int skip, int count)
{
    std::string text;
    // The quotient picks Vfi and the remainder DBi: with inner 4, point 5 has Vfi 2 + 1 = 3 and
    // DBi 25 + 2.5 = 27.5.
    for (int i = skip; i < skip + count; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "0.500, 0.250, %.2f, %.2f, 18.00, 6.00, 12.500, 9.250, 15.00, 13.00\r\n",
                      2.0 + i / inner, 25.0 + 2.5 * (i % inner));
        text += line;
    }
    return text;
}

// What Loop asks about before it writes a file anew; the window's tests drive the questions.
TEST(ReplaceCheck, TellsNotResultsAndUnfinishedRunsFromWhatMayGo)
{
    const std::string header(ResultsHeader);
    const std::string unitsHeader = "ma [lb/min], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], "
                                    "Qt [MBh], Qs [MBh], DBo [\u00B0F], WBo [\u00B0F]\r\n";
    const std::string grid = GridLines(4, 0, 12);
    // A run counts as finished when its lines make whole inner loops: 8 lines from point 4 are two
    // full rows of four, while 10 lines break off in the third row. Points is filled in only for
    // an unfinished run; a last line cut short is counted, a foreign line such as "total, 12" is
    // not.
    const struct {
        const char* Name;
        std::string Bytes;
        TReplaceRisk Risk;
        std::int64_t Points;
    } cases[] = {
        {"empty", "", TReplaceRisk::rkNone, 0},
        {"a header alone", header, TReplaceRisk::rkNone, 0},
        {"a finished 3 x 4 grid", header + grid, TReplaceRisk::rkNone, 0},
        {"a finished grid without header (a shard)", grid, TReplaceRisk::rkNone, 0},
        {"a finished grid in other units", unitsHeader + grid, TReplaceRisk::rkNone, 0},
        {"a grid that starts later, finished", header + GridLines(4, 4, 8), TReplaceRisk::rkNone, 0},
        {"stopped inside the inner loop", header + GridLines(4, 0, 10), TReplaceRisk::rkUnfinishedRun, 10},
        {"started inside the inner loop", header + GridLines(4, 1, 11), TReplaceRisk::rkUnfinishedRun, 11},
        {"cut inside a line", header + grid.substr(0, grid.size() - 5), TReplaceRisk::rkUnfinishedRun, 12},
        {"a line that is no results", header + grid + "total, 12\r\n", TReplaceRisk::rkUnfinishedRun, 12},
        {"not results", "Name,Value\r\nx,1\r\n", TReplaceRisk::rkNotResults, 0},
        {"a blank first line", "\r\n" + header + grid, TReplaceRisk::rkNotResults, 0},
        {"an INI file", "[Coil]\r\nRows=4\r\n", TReplaceRisk::rkNotResults, 0},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            // The inner block closes the stream, so the bytes are in the file before it is
            // checked.
            std::ofstream out(dir / "r.csv", std::ios::binary | std::ios::trunc);
            out << c.Bytes;
        }
        const TReplaceCheck check = CheckBeforeReplacing(dir / "r.csv");
        EXPECT_EQ(check.Risk, c.Risk);
        EXPECT_EQ(check.Points, c.Points);
    }
    EXPECT_EQ(CheckBeforeReplacing(dir / "missing.csv").Risk, TReplaceRisk::rkNone);
#ifndef _WIN32
    // Nothing to read, nothing replaced: a FIFO is written through, and must not block here.
    ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
    // Nobody opens the other end, so an ordinary open for reading would wait here for good.
    EXPECT_EQ(CheckBeforeReplacing(dir / "fifo.csv").Risk, TReplaceRisk::rkNone);
#endif
}

} // namespace
