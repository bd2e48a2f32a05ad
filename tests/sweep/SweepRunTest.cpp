/*
 * Runs sweeps against a fake coil engine and checks the results file, the messages and progress
 * shown, the calls made to the engine and the outcome returned. SweepFixture ties these together:
 * a test adjusts the loop variables, the checked flags or the fake's failure settings, calls
 * Sweep, and then looks at the file, Fake.Calls and the observer. Tests that act during a run, to
 * stop it or start another, do so through the observer's OnProcessMessages hook. The line format
 * and the file name rule are tested without a run.
 */
#include "sweep/SweepRun.h"

#include "FakeCoil.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Status texts and progress settings share one list, Events, so that their order relative to each
// other can be checked. Steps are only counted, which keeps that list short whatever the number of
// points.
class TRecordingObserver final : public TSweepObserver {
public:
    std::vector<std::string> Events;
    std::vector<std::string> Messages;
    std::string Status, Model;
    std::int64_t Steps = 0;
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
        // The hook is empty unless a test sets it, and calling an empty std::function would throw.
        if (OnProcessMessages)
            OnProcessMessages();
    }
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps CR LF as written, which Lines depends on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at CR LF and drops the line ends. An empty text gives no lines; text after the last CR LF
// is reported as a failure and left out.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        // An EXPECT followed by a break, because the ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The order of members matters: Coil wraps a pointer to Fake, and Run is built with Observer, so
// Fake and Observer must come first and are destroyed last.
struct SweepFixture : testing::Test {
    TTempDir Dir;
    TFakeCoil Fake;
    TKoruCoil Coil = TFakeCoil::Wrap(&Fake);
    TRecordingObserver Observer;
    TSweepRun Run{Observer};
    TLoopVariables Vars = DefaultLoopVariables();
    // Only the first variable is on at the start. With the default ranges the first has 4 values
    // and the next two 5 each, so checking one, two or three gives 4, 20 or 100 points.
    std::array<bool, 4> Checked{true, false, false, false};

    // Sets the flag and renumbers the variables together, as a sweep uses both. The index must be
    // 0 to 3; it is not checked.
    void Check(int index)
    {
        Checked[index] = true;
        RenumberOnCheck(Vars, index);
    }
    TSweepOutcome Sweep(const std::string& path)
    {
        // Local to the call, so the results file object is gone before a test reads the file back.
        TResultsFile file(path);
        return Run.Run(Coil, Vars, Checked, file);
    }
};

TEST_F(SweepFixture, TwoVariablesWriteTheGridInNestingOrder)
{
    Check(1);
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    EXPECT_EQ(Observer.Status, "Ready... (20 Points)");
    EXPECT_EQ(Observer.Model, "Fake-1");

    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    EXPECT_EQ(lines[1], "0.500, 0.250, 2.00, 25.00, 18.00, 6.00, 12.500, 9.250, 15.00, 13.00");
    EXPECT_EQ(lines[2], "0.500, 0.250, 2.00, 27.50, 18.00, 6.00, 12.500, 9.250, 17.50, 13.00");
    EXPECT_EQ(lines[6], "0.500, 0.250, 3.00, 25.00, 18.00, 6.00, 12.500, 9.250, 15.00, 13.00");
    EXPECT_EQ(lines[20], "0.500, 0.250, 5.00, 35.00, 18.00, 6.00, 12.500, 9.250, 25.00, 13.00");

    // Progress set up in order, stepped once a point, back to 0 at the end.
    const std::vector<std::string> expected = {"step 1", "position 0", "min 0", "max 20", "status Busy...",
                                               "position 0", "status Ready... (20 Points)"};
    EXPECT_EQ(Observer.Events, expected);
    EXPECT_EQ(Observer.Steps, 20);
    // Five values from 25 to 35 have four gaps: (35 - 25) / 4 = 2.5.
    EXPECT_DOUBLE_EQ(Run.Steps()[1], 2.5);
}

TEST_F(SweepFixture, EngineCallSequence)
{
    Check(1);
    Sweep(Dir / "Results.csv");
    // The model name and the four inputs are read first, the latter to be restored later. Each
    // checked variable then gets its start value, followed by a rewrite of the model and of Vfi.
    // One point follows: a calculation, the error check and ten reads in the order of the file's
    // columns. The last entry moves the inner variable on.
    const std::vector<std::string> head = {
        "Get_CoilModel", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te",
        "Set_Vfi 2", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Set_DBi 25", "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2",
        "Calculate", "Get_CalcError",
        "Get_ma", "Get_Qai", "Get_Vfi", "Get_DBi", "Get_WBi", "Get_te", "Get_Qt", "Get_Qs", "Get_DBo", "Get_WBo",
        "Set_DBi 27.5"};
    // Without this the iterator range below could run past the end of a shorter list.
    ASSERT_GE(Fake.Calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(Fake.Calls.begin(), Fake.Calls.begin() + static_cast<long>(head.size())), head);

    // The saved inputs come back, then one more calculation.
    const std::vector<std::string> tail = {"Set_Vfi 1.5", "Set_DBi 26", "Set_WBi 18", "Set_te 6", "Calculate"};
    EXPECT_EQ(std::vector<std::string>(Fake.Calls.end() - 5, Fake.Calls.end()), tail);
    EXPECT_DOUBLE_EQ(Fake.Vfi, 1.5);
    EXPECT_DOUBLE_EQ(Fake.DBi, 26);
}

TEST_F(SweepFixture, NoVariableCheckedEmptiesTheFileAndLeavesTheEngineAlone)
{
    RenumberOnUncheck(Vars, 0);
    Checked[0] = false;
    const std::string path = Dir / "Results.csv";
    // Earlier contents must go even though no point is calculated: the file ends up empty, without
    // so much as a header.
    std::ofstream(path) << "old contents";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{"Get_CoilModel"});
    EXPECT_EQ(Observer.Status, "Ready... (0 Points)");
}

TEST_F(SweepFixture, SingleValueAndReversedRanges)
{
    // One value has no step, as Count - 1 is 0, so only Start is used. The second variable runs
    // downwards, (25 - 35) / 2 = -5, giving 35, 30 and 25, and so three points in all.
    Vars[0].Count = 1;
    Vars[0].Start = 3.25;
    Check(1);
    Vars[1].Start = 35;
    Vars[1].End = 25;
    Vars[1].Count = 3;
    const std::string path = Dir / "Results.csv";
    Sweep(path);
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 4u);
    // 28 characters reach just into the WBi column, enough to cover both varied inputs.
    EXPECT_EQ(lines[1].substr(0, 28), "0.500, 0.250, 3.25, 35.00, 1");
    EXPECT_EQ(lines[2].substr(0, 28), "0.500, 0.250, 3.25, 30.00, 1");
    EXPECT_EQ(lines[3].substr(0, 28), "0.500, 0.250, 3.25, 25.00, 1");
    EXPECT_EQ(Observer.Status, "Ready... (3 Points)");
}

TEST_F(SweepFixture, CalculationErrorWritesEveryLineAndIsClearedNextRun)
{
    // The second of four calculations reports an error. The sweep still goes through all points,
    // so the file has its header and four lines, and only the outcome and status tell of it.
    Fake.CalcErrorAtCalculate = 2;
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soCalcError);
    EXPECT_EQ(Observer.Status, "Calculation error...");
    EXPECT_EQ(Lines(ReadFile(path)).size(), 5u);
    EXPECT_TRUE(Run.CalcError());

    EXPECT_EQ(Sweep(path), TSweepOutcome::soReady);
    EXPECT_FALSE(Run.CalcError());
    EXPECT_EQ(Observer.Status, "Ready... (4 Points)");
}

TEST_F(SweepFixture, EngineFailureMidRunKeepsCompletedLines)
{
    Check(1);
    Fake.FailCall = "Get_Qt";
    // Seven reads of Qt succeed and the eighth fails, in the middle of the eighth point. That
    // point must not leave a partial line.
    Fake.FailAfter = 7;
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soError);
    EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Data file or connection error..."});
    EXPECT_EQ(Observer.Status, "Error...");
    EXPECT_EQ(Run.FailureText(), "engine exploded");
    EXPECT_EQ(Lines(ReadFile(path)).size(), 8u); // header and seven points
    // The saved inputs are not written back after a failure.
    EXPECT_NE(Fake.Calls.back(), "Calculate");
}

TEST_F(SweepFixture, NotConnected)
{
    TKoruCoil none;
    // Making the file object does not create the file, so a run refused for want of a connection
    // leaves nothing on disk.
    TResultsFile file(Dir / "Results.csv");
    EXPECT_EQ(Run.Run(none, Vars, Checked, file), TSweepOutcome::soNotConnected);
    EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Not Connected..."});
    EXPECT_TRUE(Observer.Events.empty());
    EXPECT_FALSE(std::filesystem::exists(Dir / "Results.csv"));
}

TEST_F(SweepFixture, ResultsFileThatCannotBeCreatedOrWritten)
{
    std::filesystem::create_directory(Dir / "folder");
    std::ofstream(Dir / "plainfile") << "x";
    // Three ways to fail: the path is a directory, its parent is a plain file, or, with Linux's
    // /dev/full, opening works and writing reports a full disk.
    const std::string paths[] = {Dir / "folder", Dir / "plainfile/Results.csv", "/dev/full"};
    for (const auto& path : paths) {
        // Both lists grow from run to run, so they are emptied before each path.
        Fake.Calls.clear();
        Observer.Messages.clear();
        EXPECT_EQ(Sweep(path), TSweepOutcome::soError) << path;
        EXPECT_EQ(Observer.Messages, std::vector<std::string>{"Data file or connection error..."}) << path;
        EXPECT_EQ(Observer.Status, "Error...") << path;
        EXPECT_NE(Run.FailureText().find(path), std::string::npos) << Run.FailureText();
    }
    // A file that cannot be created: only the model name was read from the engine.
    Fake.Calls.clear();
    Sweep(Dir / "folder");
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{"Get_CoilModel"});
}

TEST_F(SweepFixture, StopKeepsTheLinesWrittenAndRestoresTheEngine)
{
    Check(1);
    Check(2);
    // With no interval to wait for, messages are processed after every point, so the tenth call
    // comes when ten lines are written.
    Run.SetBreatheInterval(std::chrono::steady_clock::duration::zero());
    int breaths = 0;
    Observer.OnProcessMessages = [&] {
        if (++breaths == 10)
            Run.RequestStop();
    };
    const std::string path = Dir / "Results.csv";
    EXPECT_EQ(Sweep(path), TSweepOutcome::soStopped);
    EXPECT_EQ(Lines(ReadFile(path)).size(), 11u);
    EXPECT_EQ(Observer.Status, "Stopped... (10 of 100 Points written)");
    // Unlike an engine failure, a stop puts the saved inputs back and ends with one more
    // calculation.
    EXPECT_DOUBLE_EQ(Fake.Vfi, 1.5);
    EXPECT_EQ(Fake.Calls.back(), "Calculate");
}

TEST_F(SweepFixture, NeverReentered)
{
    // The start value also means that no second run has been tried yet. Once the nested call
    // returns soBusy, the hook does nothing more.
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
    // The second run is refused before its file is created, and the first goes on to write all its
    // lines.
    EXPECT_FALSE(std::filesystem::exists(Dir / "Other.csv"));
    EXPECT_EQ(Lines(ReadFile(Dir / "Results.csv")).size(), 5u);
}

TEST(ResultsFormat, LineMatchesPrintfWithAPoint)
{
    // Chosen around the rounding edges: 0.125 at two decimals is an exact tie, while -1.005 is
    // stored slightly nearer to zero than its tie. Small negative values test the sign of results
    // close to zero.
    const double cases[][10] = {
        {0.5, 0.41, 2, 27, 19, 6, 12.5, 9.25, 14.1, 13.2},
        {-0.0005, 1e-9, -0.005, 0.125, 0.135, -1.005, 123456.789, -2.0005, 99.995, -99.995},
        {0.0625, 2.675, 1.115, 1e6, -1e-3, 0, 1.0005, 0.3125, 7.125, 8.375},
    };
    for (const auto& c : cases) {
        std::array<double, 10> values;
        std::copy(std::begin(c), std::end(c), values.begin());
        char line[MaxResultsLine];
        const std::string got(line, FormatResultsLine(values, line));
        char expected[1024];
        // snprintf takes its decimal separator from the C locale, so the comparison holds only
        // while the process keeps the default one, with a point.
        std::snprintf(expected, sizeof expected,
                      "%0.3f, %0.3f, %0.2f, %0.2f, %0.2f, %0.2f, %0.3f, %0.3f, %0.2f, %0.2f\r\n", c[0], c[1], c[2],
                      c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
        EXPECT_EQ(got, expected);
    }
}

TEST(ResultsFormat, FileNameRule)
{
    // Only what follows the last dot is replaced, so a.b.c becomes a.b.csv. A dot in a folder name
    // does not count: dir.x/name keeps its folder and gains .csv.
    struct Case {
        const char *name, *expected;
    } cases[] = {
        {"Results", "/p/Results.csv"}, {"name.txt", "/p/name.csv"}, {"a.b", "/p/a.csv"},
        {"", "/p/.csv"},               {"a.b.c", "/p/a.b.csv"},     {"dir.x/name", "/p/dir.x/name.csv"},
        {"name.csv", "/p/name.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsFileName("/p/", c.name), c.expected) << c.name;
}

} // namespace
