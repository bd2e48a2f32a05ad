// Where koru-sweep's output cannot go: a full standard output, a closed one, a file-size limit.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KoruSweepOutput : testing::Test {
    TTempDir Dir;

    TResult Run(const std::string& args, const std::string& stdoutTo = "out.txt") { return RunKoruSweep(Dir, "", args, stdoutTo); }
};

// Every mode that prints: what it prints into /dev/full is lost, so it exits 3 and says why, whatever
// its own status would have been. Each is first run into a file, which shows that it does print
// there and what it would exit with.
TEST_F(KoruSweepOutput, EveryPrintingModeFailsOnAFullStandardOutput)
{
    const std::string grid = " --vary vf=2:5:4";
    ASSERT_EQ(Run(grid + " -o a.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --model KC-6R-1000 -o b.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --shard 1/2 -o s1.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --shard 2/2 -o s2.csv").Exit, 0);

    const std::string writeError = "koru-sweep: write error: No space left on device\n";
    // The results themselves on standard output stop the run at the first failed write.
    const std::string resultsError = "Cannot write \"standard output\": No space left on device";
    struct Case {
        std::string Args;
        int Exit; // into a file
        const std::string& Says;
    } cases[] = {
        {"--help", 0, writeError},
        {"--version", 0, writeError},
        {"--list-models", 0, writeError},
        {"--list-units", 0, writeError},
        {"--dry-run" + grid, 0, writeError},
        {"--select --need Qt=30", 0, writeError},
        {"--select --need Qt=30 -o -", 0, writeError},
        {"--summary a.csv", 0, writeError},
        {"--summary a.csv -o -", 0, writeError},
        {"--compare a.csv b.csv", 1, writeError},
        {"--compare a.csv b.csv -o -", 1, writeError},
        {grid + " -o -", 0, resultsError},
        {"--merge" + grid + " -o - s1.csv s2.csv", 0, resultsError},
    };
    for (const Case& c : cases) {
        const TResult file = Run(c.Args);
        EXPECT_EQ(file.Exit, c.Exit) << c.Args << "\n" << file.Err;
        EXPECT_FALSE(file.Out.empty()) << c.Args;
        const TResult full = Run(c.Args, "/dev/full");
        EXPECT_EQ(full.Exit, 3) << c.Args << "\n" << full.Err;
        EXPECT_NE(full.Err.find(c.Says), std::string::npos) << c.Args << "\n" << full.Err;
        // Said once, not again by the closing check.
        EXPECT_EQ(full.Err.find("No space left"), full.Err.rfind("No space left")) << c.Args << "\n" << full.Err;
    }
}

// A closed standard output fails what was printed to it, and only that.
TEST_F(KoruSweepOutput, ClosedStandardOutputFailsOnlyWhatPrints)
{
    const TResult version = Run("--version", "&-");
    EXPECT_EQ(version.Exit, 3) << version.Err;
    EXPECT_NE(version.Err.find("koru-sweep: write error: Bad file descriptor\n"), std::string::npos) << version.Err;

    const TResult sweep = Run("--vary vf=2:5:4 -o a.csv", "&-");
    EXPECT_EQ(sweep.Exit, 0) << sweep.Err;
    EXPECT_EQ(sweep.Err.find("write error"), std::string::npos) << sweep.Err;
}

// A file-size limit fails the write (EFBIG) instead of killing the program: exit 3 with the reason,
// the lines before the limit kept, and --resume then ends with the bytes of a run never stopped.
TEST_F(KoruSweepOutput, FileSizeLimitExits3AndResumeCompletesTheFile)
{
    const std::string grid = " --vary vf=2:5:50 --vary dbi=25:35:40";
    ASSERT_EQ(Run(grid + " -o whole.csv").Exit, 0);
    const std::string whole = Slurp(Dir / "whole.csv");
    ASSERT_GT(whole.size(), 100000u);

    // 100 blocks: 51,200 bytes under dash's 512-byte blocks, 102,400 under bash's; less than the file.
    const std::string limit = "ulimit -f 100 &&";
    const TResult cut = RunKoruSweep(Dir, limit, grid + " -o cut.csv");
    EXPECT_EQ(cut.Exit, 3) << cut.Err;
    EXPECT_NE(cut.Err.find("koru-sweep: Cannot write file \"cut.csv\": The file would pass the size limit for files. What "
                           "was written before stays."),
              std::string::npos)
        << cut.Err;
    const std::string kept = Slurp(Dir / "cut.csv");
    ASSERT_GT(kept.size(), 0u);
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n") << "a partial line was left";
    ASSERT_LT(kept.size(), whole.size());
    EXPECT_EQ(whole.compare(0, kept.size(), kept), 0) << "the bytes kept are not the start of the whole file";

    const TResult resumed = Run(grid + " --resume -o cut.csv");
    EXPECT_EQ(resumed.Exit, 0) << resumed.Err;
    EXPECT_NE(resumed.Err.find("Continuing cut.csv after "), std::string::npos) << resumed.Err;
    EXPECT_TRUE(Slurp(Dir / "cut.csv") == whole) << "the resumed file differs from the uninterrupted one";

    // Results to standard output, redirected into a file under the limit, say so too.
    const TResult piped = RunKoruSweep(Dir, limit, grid + " -o -", "piped.csv");
    EXPECT_EQ(piped.Exit, 3) << piped.Err;
    EXPECT_NE(piped.Err.find("Cannot write \"standard output\": File too large"), std::string::npos) << piped.Err;
}

} // namespace
