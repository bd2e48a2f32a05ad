// koru-sweep's --jobs, --shard, --resume, --dry-run and signals, each against the file of a plain
// serial run of the same grid.
#include "KoruSweepProcess.h"
#include "ResultsText.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const std::string Grid = "--vary vf=2:5:3 --vary dbi=25:35:5 --vary wbi=16:20:7 --vary te=4:8:6"; // 630 points
const std::string TestEngine = "--engine '" KORU_LIB_DIR "/libkoru_test_engine.so'";

struct KoruSweepParallel : testing::Test {
    TTempDir Dir;

    std::string Command(const std::string& env, const std::string& args) const { return KoruSweepCommand(Dir, env, args); }
    TResult Run(const std::string& args, const std::string& env = "") { return RunKoruSweep(Dir, env, args); }
    // The file of a plain run, the reference of every other mode.
    std::string Serial(const std::string& args)
    {
        const TResult r = Run(args + " --jobs 1 -o serial.csv");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return Slurp(Dir / "serial.csv");
    }
};

} // namespace

TEST_F(KoruSweepParallel, JobsWriteTheSerialFile)
{
    for (const std::string& engine : {std::string(), TestEngine + " --threading-model Both"}) {
        const std::string serial = Serial(Grid + " " + engine);
        ASSERT_EQ(LineCount(serial), 631u);
        for (const char* jobs : {"2", "4"}) {
            const TResult r = Run(Grid + " " + engine + " --jobs " + jobs + " -o parallel.csv");
            ASSERT_EQ(r.Exit, 0) << r.Err;
            EXPECT_TRUE(Same(Slurp(Dir / "parallel.csv"), serial)) << engine << " --jobs " << jobs;
        }
        // The default takes the processors there are, and writes the same.
        ASSERT_EQ(Run(Grid + " " + engine + " -o default.csv").Exit, 0);
        EXPECT_TRUE(Same(Slurp(Dir / "default.csv"), serial));
    }
}

// Each worker creates an engine of its own; an engine that declares no threading model gets one
// worker, and says so.
TEST_F(KoruSweepParallel, EnginesPerWorkerOnlyWhereDeclared)
{
    const std::string log = "KORU_TEST_ENGINE_LOG='" + (Dir / "log-{n}.txt") + "'";
    const TResult both = Run(Grid + " " + TestEngine + " --threading-model Both --jobs 3 -o both.csv", log);
    ASSERT_EQ(both.Exit, 0) << both.Err;
    EXPECT_TRUE(std::filesystem::exists(Dir / "log-4.txt")) << "the run's own engine and one per worker";
    EXPECT_FALSE(std::filesystem::exists(Dir / "log-5.txt"));
    for (int n = 1; n <= 4; ++n)
        std::filesystem::remove(Dir / ("log-" + std::to_string(n) + ".txt"));

    const TResult none = Run(Grid + " " + TestEngine + " --jobs 3 -o none.csv", log);
    ASSERT_EQ(none.Exit, 0) << none.Err;
    EXPECT_NE(none.Err.find("running one worker"), std::string::npos) << none.Err;
    EXPECT_TRUE(std::filesystem::exists(Dir / "log-1.txt"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "log-2.txt"));
    EXPECT_TRUE(Same(Slurp(Dir / "none.csv"), Slurp(Dir / "both.csv")));
}

TEST_F(KoruSweepParallel, ShardsJoinedAreTheSerialFile)
{
    const std::string serial = Serial(Grid);
    for (int n : {1, 3, 8}) {
        std::string joined, withHeaders;
        for (int k = 1; k <= n; ++k) {
            const std::string shard = " --shard " + std::to_string(k) + "/" + std::to_string(n);
            ASSERT_EQ(Run(Grid + shard + " --jobs 2 -o part.csv").Exit, 0);
            joined += Slurp(Dir / "part.csv");
            ASSERT_EQ(Run(Grid + shard + " --shard-header -o part.csv").Exit, 0);
            const std::string part = Slurp(Dir / "part.csv");
            ASSERT_EQ(FirstLines(part, 1), FirstLines(serial, 1));
            withHeaders += k == 1 ? part : part.substr(FirstLines(part, 1).size());
        }
        EXPECT_TRUE(Same(joined, serial)) << n << " shards";
        EXPECT_TRUE(Same(withHeaders, serial)) << n << " shards, header in each";
    }
}

TEST_F(KoruSweepParallel, BadShardsAndJobsAreRefused)
{
    for (const char* args : {"--shard 0/3", "--shard 4/3", "--shard 3", "--shard a/b", "--jobs 0", "--jobs x", "--jobs",
                             "--resume -o -"}) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args;
        EXPECT_NE(r.Err.find("koru-sweep:"), std::string::npos) << args << ": " << r.Err;
    }
}

// The file cut after a partial line and continued, with either engine and several workers.
TEST_F(KoruSweepParallel, ResumedFileIsTheSerialFile)
{
    for (const std::string& engine : {std::string(), TestEngine + " --threading-model Both"}) {
        const std::string serial = Serial(Grid + " " + engine);
        for (std::size_t cut : {std::size_t{20}, FirstLines(serial, 100).size() + 33, serial.size()}) {
            Spit(Dir / "cut.csv", serial.substr(0, cut));
            const TResult r = Run(Grid + " " + engine + " --jobs 2 --resume -o cut.csv");
            ASSERT_EQ(r.Exit, 0) << r.Err;
            EXPECT_TRUE(Same(Slurp(Dir / "cut.csv"), serial)) << engine << ", cut at " << cut;
        }
        // A shard continues as well; a missing file simply starts.
        const TResult first = Run(Grid + " " + engine + " --shard 2/3 -o shard.csv");
        ASSERT_EQ(first.Exit, 0);
        const std::string shard = Slurp(Dir / "shard.csv");
        Spit(Dir / "shard-cut.csv", shard.substr(0, shard.size() / 2));
        ASSERT_EQ(Run(Grid + " " + engine + " --shard 2/3 --resume -o shard-cut.csv").Exit, 0);
        EXPECT_TRUE(Same(Slurp(Dir / "shard-cut.csv"), shard));
        std::filesystem::remove(Dir / "fresh.csv");
        ASSERT_EQ(Run(Grid + " " + engine + " --resume -o fresh.csv").Exit, 0);
        EXPECT_TRUE(Same(Slurp(Dir / "fresh.csv"), serial));
    }
}

TEST_F(KoruSweepParallel, FileOfAnotherGridIsRefusedAndUntouched)
{
    const std::string other = Serial("--vary vf=2:5:3 --vary dbi=25:35:5 --vary wbi=16:20:7 --vary te=4:9:6");
    const std::string cut = other.substr(0, other.size() / 3);
    Spit(Dir / "other.csv", cut);
    const TResult r = Run(Grid + " --resume -o other.csv");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("is not the file of this run"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("left as it is"), std::string::npos) << r.Err;
    EXPECT_TRUE(Same(Slurp(Dir / "other.csv"), cut));
}

// A grid point fails in whichever worker meets it: the file holds the lines before it.
TEST_F(KoruSweepParallel, FailureInAWorkerWritesTheSerialPrefix)
{
    const std::string engine = TestEngine + " --threading-model Both";
    const std::string whole = Serial(Grid + " " + engine);
    // The first point with Vfi 3.5 (value 1 of 3), DBi 30 (value 2 of 5) and te 4 (value 0 of 6);
    // the later ones that meet it fail as well.
    const std::size_t k = ((1 * 5 + 2) * 7 + 0) * 6 + 0;
    const std::string fail = "KORU_TEST_ENGINE_FAIL=Get_WBo KORU_TEST_ENGINE_FAIL_WHEN=Vfi=3.5,DBi=30,te=4";
    for (const char* jobs : {"1", "2", "4"}) {
        const TResult r = Run(Grid + " " + engine + " --jobs " + jobs + " -o failed.csv", fail);
        EXPECT_EQ(r.Exit, 3) << r.Err;
        EXPECT_TRUE(Same(Slurp(Dir / "failed.csv"), FirstLines(whole, k + 1))) << "--jobs " << jobs;
    }
}

// SIGTERM in the middle of a run: every line done is written, the run says so, exits 143, and
// --resume completes the file as one run would have written it. SIGINT gives 130; kill -9 loses
// the buffer and perhaps cuts a line, and --resume mends that too.
TEST_F(KoruSweepParallel, SignalMidRunThenResume)
{
    const std::string big = "--vary vf=2:5:40 --vary dbi=25:35:30 --vary wbi=16:20:30 --vary te=4:8:5"; // 180000 points
    const std::string serial = Serial(big);
    struct Case {
        int Signal;
        const char* Jobs;
        int Exit;
    } cases[] = {{SIGTERM, "1", 143}, {SIGTERM, "2", 143}, {SIGINT, "2", 130}, {SIGKILL, "2", -1}};
    for (const Case& c : cases) {
        std::filesystem::remove(Dir / "stopped.csv");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", Command("", big + " --jobs " + c.Jobs + " -o stopped.csv").c_str(), nullptr);
            _exit(127);
        }
        // Once the first megabyte is on disk the run is well under way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code ec;
        while (std::filesystem::file_size(Dir / "stopped.csv", ec) == 0 || ec)
            if (std::chrono::steady_clock::now() > until)
                FAIL() << "no output";
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(pid, c.Signal);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string stopped = Slurp(Dir / "stopped.csv");
        ASSERT_LT(stopped.size(), serial.size()) << "the run ended before the signal";
        if (c.Exit >= 0) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.Exit);
            const std::string err = Slurp(Dir / "err.txt");
            const std::size_t lines = LineCount(stopped);
            EXPECT_NE(err.find("Stopped... (" + std::to_string(lines - 1) + " of 180000 Points written)"), std::string::npos)
                << err;
            EXPECT_TRUE(Same(stopped, FirstLines(serial, lines))) << "every line done, and whole";
        }
        const TResult resumed = Run(big + " --jobs " + c.Jobs + " --resume -o stopped.csv");
        ASSERT_EQ(resumed.Exit, 0) << resumed.Err;
        EXPECT_TRUE(Same(Slurp(Dir / "stopped.csv"), serial)) << "signal " << c.Signal << ", --jobs " << c.Jobs;
    }
}

// The size --dry-run expects is the size of the file (exact for a grid of up to 200 points), and
// nothing is written.
TEST_F(KoruSweepParallel, DryRunTellsPointsAndSize)
{
    const std::string small = "--vary vf=2:5:4 --vary te=4:8:50";
    const std::string serial = Serial(small);
    const TResult r = Run(small + " --dry-run -o dry.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("200 points"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("(" + std::to_string(serial.size()) + " bytes)"), std::string::npos) << r.Out;
    EXPECT_FALSE(std::filesystem::exists(Dir / "dry.csv"));

    // A large grid is estimated from samples of its points.
    const TResult large = Run("--vary vf=2:5:2000 --vary dbi=25:35:600 --vary te=4:8:600 --dry-run -o dry.csv");
    ASSERT_EQ(large.Exit, 0) << large.Err;
    EXPECT_NE(large.Out.find("720000000 points"), std::string::npos) << large.Out;
    EXPECT_NE(large.Out.find(" GB"), std::string::npos) << large.Out;
}

// --resume continues only a file that this very run would have written: another model, another
// engine, another nesting order or a foreign file is refused with exit 2, and left byte for byte
// as it was, by a real run and by a dry run alike.
TEST_F(KoruSweepParallel, ResumeRefusesFilesOfAnotherRun)
{
    const std::string two = "--vary vf=2:5:3 --vary dbi=25:35:5";
    auto firstLines = [&](const std::string& args, std::size_t lines) { return FirstLines(Serial(args), lines); };
    auto lf = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    };
    const std::string crlf = "but it ends in LF where this run's ends in CR LF";
    struct Case {
        const char* What;
        std::string File;  // what the earlier run left
        std::string Args;  // the run that is asked to continue it
        std::string Says = "left as it is";
    } cases[] = {
        {"another model, cut after 9 lines", firstLines(Grid + " --model KC-6R-1000", 10), Grid},
        {"another engine, cut after 9 lines", firstLines(Grid + " " + TestEngine, 10), Grid},
        {"a whole file nested the other way round", Serial("--vary dbi=25:35:5 --vary vf=2:5:3"), two},
        {"a foreign shard file without a line end", "hello", two + " --shard 2/3"},
        {"a cut line that is not this run's", FirstLines(Serial(two), 3) + "9.999, 1.0", two},
        // Lines that look like this run's on screen say what differs.
        {"this run's lines with LF line ends", lf(FirstLines(Serial(two), 4)), two, crlf},
        {"a shard's lines with LF line ends", lf(FirstLines(Serial(two + " --shard 2/3"), 3)), two + " --shard 2/3", crlf},
        {"the whole file and a blank line", Serial(two) + "\r\n", two, "and then, line 17, a blank line"},
    };
    for (const Case& c : cases) {
        for (const char* dry : {"", " --dry-run"}) {
            Spit(Dir / "kept.csv", c.File);
            const TResult r = Run(c.Args + " --resume -o kept.csv" + dry);
            EXPECT_EQ(r.Exit, 2) << c.What << dry << "\n" << r.Err;
            EXPECT_NE(r.Err.find("left as it is"), std::string::npos) << c.What << dry << "\n" << r.Err;
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.What << dry << "\n" << r.Err;
            EXPECT_TRUE(Same(Slurp(Dir / "kept.csv"), c.File)) << c.What << dry;
        }
    }
}

// A dry run with --resume says what a real one would do, and changes nothing.
TEST_F(KoruSweepParallel, DryRunResumeTellsWhatWouldHappen)
{
    const std::string serial = Serial(Grid);
    const std::string cut = serial.substr(0, FirstLines(serial, 101).size() + 3);
    Spit(Dir / "cut.csv", cut);
    const TResult r = Run(Grid + " --resume --dry-run -o cut.csv");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("would continue cut.csv after 100 of 630 points (a partial last line of 3 bytes cut)"),
              std::string::npos)
        << r.Out;
    EXPECT_TRUE(Same(Slurp(Dir / "cut.csv"), cut));
}

// Failed calculations are counted, and the first is named with its inputs, whatever the workers.
TEST_F(KoruSweepParallel, FailedPointsAreCountedAndTheFirstNamed)
{
    const std::string engine = TestEngine + " --threading-model Both";
    for (const char* jobs : {"1", "2"}) {
        const TResult r = Run(Grid + " " + engine + " --jobs " + jobs + " -o failed.csv", "KORU_TEST_ENGINE_CALC_ERROR_WHEN=DBi=30");
        EXPECT_EQ(r.Exit, 1) << r.Err;
        // 3 × 7 × 6 points have DBi 30; the first is point 2 × 7 × 6 of the grid, line 86 with the header.
        EXPECT_NE(r.Err.find("126 points failed to calculate"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("line 86 of failed.csv (Vfi 2.00, DBi 30.00, WBi 16.00, te 4.00)"), std::string::npos) << r.Err;
    }
}

// The built-in engine names the reason of a failed point; a continued file whose kept lines hold
// failed points exits 1 though the run itself meets none.
TEST_F(KoruSweepParallel, FailedPointNamesTheEnginesReasonAndSurvivesResume)
{
    // Face velocity from 0.1 m/s in steps of 0.1: the first four points are below what the engine
    // rates (0.5 m/s).
    const std::string cold = "--vary vf=0.1:1.0:10";
    TResult r = Run(cold + " -o cold.csv");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Err.find("4 points failed to calculate"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("line 2 of cold.csv (Vfi 0.10, DBi 27.00, WBi 19.00, te 5.00): "), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("reported calculation error"), std::string::npos) << "the engine's own text is expected: " << r.Err;

    const std::string whole = Slurp(Dir / "cold.csv");
    Spit(Dir / "cold.csv", FirstLines(whole, 7));
    r = Run(cold + " --resume -o cold.csv");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Err.find("4 points failed to calculate"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("the first, line 2 of cold.csv, was written by the earlier run"), std::string::npos) << r.Err;
    EXPECT_TRUE(Same(Slurp(Dir / "cold.csv"), whole));
}

// A terminal sees the progress whatever the number of workers.
TEST_F(KoruSweepParallel, ProgressOnATerminalWithWorkers)
{
    // Long enough, a second or more, that the progress line is due several times over.
    const std::string big = "--vary vf=2:5:40 --vary dbi=25:35:30 --vary wbi=16:20:30 --vary te=4:8:40";
    const std::string command = "script -qec \"" KORU_BIN_DIR "/koru-sweep " + big + " --jobs 2 -o /dev/null\" /dev/null";
    const int status = std::system(("cd '" + Dir.Path().string() + "' && " + command + " >tty.txt 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(Dir / "tty.txt");
    EXPECT_NE(Slurp(Dir / "tty.txt").find(" / 1440000 points"), std::string::npos) << Slurp(Dir / "tty.txt");
}
