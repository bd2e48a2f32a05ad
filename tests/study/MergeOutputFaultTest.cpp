// The merge's output, failed and killed at every call of its writing: the output file holds what
// it held before or the whole merge, or else the recovery copy that the message names holds it.
#include "FaultOps.h"
#include "FileBytes.h"
#include "TempDir.h"
#include "study/MergeParts.h"
#include "study/ResultsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/wait.h>

namespace {

// One merge ready to run, with its own folder, parts, older output and fault settings. Dir is
// declared before Output because Output's path is built from it.
struct TMergeCase {
    TTempDir Dir;
    std::vector<TPartScan> Parts;
    std::string Whole, Old = "an older merge\r\n";
    std::string Output;

    explicit TMergeCase(bool readOnlyFolder) : Output(Dir / "out/Results.csv")
    {
        std::filesystem::create_directories(Dir.Path() / "out");
        Spit(Output, Old);
        // Two parts large enough that the merge takes several writes.
        std::string first = std::string(ResultsHeader), second;
        // Only the first part carries the header, so rows 0 to 14999 followed by rows 15000 to
        // 29999 join into exactly the text kept in Whole.
        for (int k = 0; k < 30000; ++k)
            (k < 15000 ? first : second) += "1.000, 2.000, 3.00, 4.00, 5.00, 6.00, " + std::to_string(k) + ".000, 8.000, 9.00, 10.00\r\n";
        Whole = first + second;
        Spit(Dir / "p1.csv", first);
        Spit(Dir / "p2.csv", second);
        Parts = {ScanPart(Dir / "p1.csv"), ScanPart(Dir / "p2.csv")};
        Ops.ReadOnlyFolder = readOnlyFolder ? (Dir.Path() / "out").string() : "";
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // that getenv returned; the destructor puts it back.
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            OldState = old;
        ::setenv("XDG_STATE_HOME", (Dir.Path() / "state").c_str(), 1);
    }
    ~TMergeCase()
    {
        // Ops is a member, so the global pointer to it has to be cleared before the members are
        // destroyed.
        SetDefaultFileOps(nullptr);
        ::setenv("XDG_STATE_HOME", OldState.c_str(), 1);
    }
    TFaultOps Ops;
    std::string OldState = "/nonexistent";
};

TEST(MergeOutput, EveryCallFailedOrKilledLeavesTheOldFileTheWholeMergeOrANamedCopy)
{
    int failed = 0, killed = 0;
    for (const bool readOnly : {false, true}) {
        for (const int error : {ENOSPC, EIO, EACCES, 0}) { // 0: killed at the call
            // Each n gets a fresh case and faults the n-th file call. The loop ends at the first n
            // that the merge never reaches: with 12 calls, n = 13 runs undisturbed.
            for (int n = 1;; ++n) {
                TMergeCase c(readOnly);
                const std::string label = std::string(readOnly ? "read-only folder" : "plain file") + ", call " +
                                          std::to_string(n) + (error ? std::string(": ") + std::strerror(error) : ": killed");
                std::string message;
                bool met = true;
                if (error) {
                    c.Ops.FailAt = n;
                    c.Ops.Errno = error;
                    SetDefaultFileOps(&c.Ops);
                    try {
                        WriteMerged(c.Parts, c.Output);
                    } catch (const EInOutError& e) {
                        message = e.what();
                    }
                    SetDefaultFileOps(nullptr);
                    met = c.Ops.Calls >= n;
                    failed += met;
                } else {
                    // The kill happens in a forked child, so the parent survives to inspect the
                    // files. The child leaves through _exit, which runs no destructors or exit
                    // handlers on its copy of the case.
                    const pid_t child = ::fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        c.Ops.FailAt = n;
                        c.Ops.Crash = true;
                        SetDefaultFileOps(&c.Ops);
                        try {
                            WriteMerged(c.Parts, c.Output);
                        } catch (...) {
                            ::_exit(2);
                        }
                        ::_exit(c.Ops.Calls < n ? 1 : 3);
                    }
                    // Status 1 means the merge finished before call n, 2 that it threw, and 3 that
                    // it reached call n and still ran to the end. Anything but 1 counts as met.
                    int status = 0;
                    ::waitpid(child, &status, 0);
                    ASSERT_TRUE(WIFEXITED(status)) << label;
                    ASSERT_NE(WEXITSTATUS(status), 2) << label;
                    met = WEXITSTATUS(status) != 1;
                    killed += met;
                }
                const std::string now = Slurp(c.Output);
                if (!met) {
                    EXPECT_TRUE(now == c.Whole) << label;
                    break;
                }
                // An output that is neither the old nor the whole text is accepted only with a
                // complete recovery copy. A killed merge has no message, so the copy's path is
                // looked for only after an error.
                if (now != c.Old && now != c.Whole) {
                    const std::string copy = RecoveryCopyOf(c.Output);
                    ASSERT_TRUE(std::filesystem::exists(copy)) << label << ": damaged, and no recovery copy";
                    EXPECT_TRUE(Slurp(copy) == c.Whole) << label;
                    if (error) {
                        EXPECT_NE(message.find(copy), std::string::npos) << label << ": " << message;
                    }
                }
                if (error && message.empty()) {
                    EXPECT_TRUE(now == c.Whole) << label << ": a failure passed as success";
                }
                ASSERT_LT(n, 200);
            }
        }
    }
    std::printf("[ merge output ] %d merges failed and %d killed, one at each call\n", failed, killed);
    // Guards against a vacuous pass: if the merge made hardly any calls through the fault layer,
    // the loops would end early with nothing tested.
    EXPECT_GT(failed, 30);
}

} // namespace
