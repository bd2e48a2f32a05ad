// Where koru-sweep's output cannot go: a full standard output, a closed one, a file-size limit.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // The results themselves on standard output stop the run at the first failed write, in the same words.
    const std::string& resultsError = writeError;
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

// A pipe whose reader has gone ends every mode the Unix way, as coreutils do: silently, by SIGPIPE.
// Where the parent has SIGPIPE ignored, the write fails instead: exit 3 and "write error:".
TEST_F(KoruSweepOutput, EveryModeEndsBySigpipeIntoAClosedPipeOrSaysWriteErrorWhenItIsIgnored)
{
    const std::string grid = " --vary vf=2:5:4";
    ASSERT_EQ(Run(grid + " --shard 1/2 -o s1.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --shard 2/2 -o s2.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " -o a.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --model KC-6R-1000 -o b.csv").Exit, 0);
    for (const std::string& args : std::vector<std::string>{"--help", "--version", "--list-models", "--list-units", "--dry-run" + grid,
                                   "--select --need Qt=30", "--summary a.csv -o -", "--compare a.csv b.csv",
                                   grid + " -o -", "--merge" + grid + " -o - s1.csv s2.csv"}) {
        for (const bool ignored : {false, true}) {
            // The reader is gone before koru-sweep starts, so that its first write meets the closed pipe.
            const std::string command = std::string(ignored ? "trap '' PIPE; " : "") + KoruSweepCommand(Dir, "", args, "&1");
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], 1);
                ::close(ends[1]);
                ::signal(SIGPIPE, SIG_DFL);
                ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(ends[0]);
            ::close(ends[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string said = Slurp(Dir / "err.txt");
            const std::string label = args + (ignored ? ", SIGPIPE ignored" : "");
            if (ignored) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << label << "\n" << said;
                EXPECT_NE(said.find("koru-sweep: write error: Broken pipe\n"), std::string::npos) << label << "\n" << said;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << label << "\n" << said;
                EXPECT_EQ(said.find("error"), std::string::npos) << label << "\n" << said;
            }
        }
    }
}

// Another user's link in a sticky folder anyone may write to is not followed by any mode that
// writes a file: exit 2, the link named with its owner, and the file it aims at untouched.
TEST_F(KoruSweepOutput, EveryModeRefusesALinkAnotherUserPlantedInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant a link as another user (nobody)";
    const std::string grid = " --vary vf=2:5:4";
    ASSERT_EQ(Run(grid + " --shard 1/2 -o s1.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --shard 2/2 -o s2.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " -o a.csv").Exit, 0);
    ASSERT_EQ(Run(grid + " --model KC-6R-1000 -o b.csv").Exit, 0);
    const std::string shared = Dir / "shared", secret = Dir / "secret", link = Dir / "shared/out.csv";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    Spit(secret, "root's own\n");
    ::chmod(secret.c_str(), 0600);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && ::symlink(secret.c_str(), link.c_str()) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could not plant the link";
    for (const std::string& args : std::vector<std::string>{grid + " -o " + link, "--merge" + grid + " -o " + link + " s1.csv s2.csv",
                                   "--select --need Qt=30 -o " + link, "--summary a.csv -o " + link,
                                   "--compare a.csv b.csv -o " + link}) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args << "\n" << r.Err;
        EXPECT_NE(r.Err.find("symbolic link of user nobody"), std::string::npos) << args << "\n" << r.Err;
        EXPECT_EQ(Slurp(secret), "root's own\n") << args;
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

    // Results to standard output, redirected into a file under the limit, say so too, in the
    // words of every other mode.
    const TResult piped = RunKoruSweep(Dir, limit, grid + " -o -", "piped.csv");
    EXPECT_EQ(piped.Exit, 3) << piped.Err;
    EXPECT_NE(piped.Err.find("koru-sweep: write error: File too large"), std::string::npos) << piped.Err;
}

} // namespace
