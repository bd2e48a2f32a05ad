// koru-sweep --merge against the file of a serial run of the same grid, and the worker count a
// run chooses under a scheduler's or a container's limit.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

const std::string Grid = "--vary vf=2:5:3 --vary dbi=25:35:5 --vary wbi=16:20:7"; // 105 points

struct KoruSweepMerge : testing::Test {
    TTempDir Dir;

    TResult Run(const std::string& args, const std::string& env = "") { return RunKoruSweep(Dir, env, args); }
    // koru-sweep in a shell command that goes on after it (no exec), run in the test's folder.
    std::string Sweep(const std::string& args) const
    {
        return "XDG_CONFIG_HOME='" + (Dir / "config") + "' '" KORU_BIN_DIR "/koru-sweep' " + args + " >out.txt 2>err.txt";
    }
    // Shards 1 to n of `grid` into p1.csv... pn.csv; "p1.csv p2.csv ..." for the command line.
    std::string Shards(int n, const std::string& grid = Grid, const std::string& more = "")
    {
        std::string names;
        for (int k = 1; k <= n; ++k) {
            const std::string name = "p" + std::to_string(k) + ".csv";
            const TResult r = Run(grid + " " + more + " --shard " + std::to_string(k) + "/" + std::to_string(n) + " -o " + name);
            EXPECT_EQ(r.Exit, 0) << r.Err;
            names += " " + name;
        }
        return names;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(KoruSweepMerge, ShardsMergedAreTheSerialFile)
{
    ASSERT_EQ(Run(Grid + " --jobs 1 -o serial.csv").Exit, 0);
    const std::string serial = Slurp(Dir / "serial.csv");
    ASSERT_EQ(std::count(serial.begin(), serial.end(), '\n'), 106);
    for (const int n : {1, 4, 7}) {
        for (const std::string more : {"", "--shard-header"}) {
            // A results file from before is replaced whole.
            Spit(Dir / "Results.csv", "an older file\r\n");
            const std::string parts = Shards(n, Grid, more);
            const TResult r = Run(Grid + " " + more + " --merge -o Results.csv" + parts);
            ASSERT_EQ(r.Exit, 0) << n << " " << more << ": " << r.Err;
            EXPECT_TRUE(Slurp(Dir / "Results.csv") == serial) << n << " shards " << more;
        }
    }
    // To standard output, and with the options after the parts (as getopt_long allows).
    const TResult r = Run("--merge p1.csv p2.csv p3.csv p4.csv p5.csv p6.csv p7.csv --shard-header -o - " + Grid);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(r.Out == serial);
}

TEST_F(KoruSweepMerge, BadPartsAreRefusedAndNothingIsWritten)
{
    Shards(4);
    const std::string p2 = Slurp(Dir / "p2.csv");
    // Made-to-order faults, each from good parts.
    ASSERT_EQ(Run("--vary vf=2:5:3 --vary dbi=25:35:5 --vary wbi=16:21:7 --shard 2/4 -o other.csv").Exit, 0);
    Spit(Dir / "partial.csv", p2.substr(0, p2.size() - 7));
    Spit(Dir / "cut.csv", p2.substr(0, p2.rfind('\n', p2.size() - 2) + 1));
    ASSERT_EQ(Run(Grid + " --shard 2/4 --shard-header -o headed.csv").Exit, 0);
    ASSERT_EQ(Run(Grid + " --shard 2/5 -o fifth.csv").Exit, 0);
    // Parts whose lines look like the grid's on screen: LF line ends, a blank line at the end.
    auto lf = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    };
    Spit(Dir / "lf1.csv", lf(Slurp(Dir / "p1.csv")));
    Spit(Dir / "lf2.csv", lf(p2));
    Spit(Dir / "blank.csv", Slurp(Dir / "p4.csv") + "\r\n");
    struct TCase {
        const char* Parts;
        const char* Culprit; // named in the message
        const char* Says;
    } cases[] = {
        {"p1.csv p2.csv p4.csv", "p4.csv", "missing"},
        {"p1.csv p2.csv p3.csv", "p3.csv", "missing"},
        {"p1.csv p3.csv p2.csv p4.csv", "p3.csv", "shard order"},
        {"p1.csv other.csv p3.csv p4.csv", "other.csv", "another grid"},
        {"p1.csv partial.csv p3.csv p4.csv", "partial.csv", "partial line"},
        {"p1.csv cut.csv p3.csv p4.csv", "p3.csv", "cut short"},
        {"p1.csv headed.csv p3.csv p4.csv", "headed.csv", "header"},
        {"p1.csv p2.csv p3.csv p4.csv p4.csv", "p4.csv", "extra"},
        {"p1.csv fifth.csv p3.csv p4.csv", "fifth.csv", "another grid"},
        {"p1.csv p2.csv p3.csv p4.csv missing.csv", "missing.csv", "cannot read"},
        {"lf1.csv p2.csv p3.csv p4.csv", "lf1.csv", "but it ends in LF where this run's ends in CR LF"},
        {"p1.csv lf2.csv p3.csv p4.csv", "lf2.csv", "but it ends in LF where this run's ends in CR LF"},
        {"p1.csv p2.csv p3.csv blank.csv", "blank.csv", "ends with a blank line"},
        {"", "", "no parts"},
    };
    // A results file from before stays as it was.
    Spit(Dir / "Results.csv", "an older file\r\n");
    for (const TCase& c : cases) {
        const auto before = Files();
        const TResult r = Run(Grid + " --merge -o Results.csv " + c.Parts);
        EXPECT_EQ(r.Exit, 2) << c.Parts << ": " << r.Err;
        if (*c.Culprit) {
            EXPECT_NE(r.Err.find(std::string("\"") + c.Culprit), std::string::npos) << c.Parts << ": " << r.Err;
        }
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Parts << ": " << r.Err;
        // No new file, such as a temporary one beside Results.csv.
        EXPECT_EQ(Files(), before) << c.Parts;
        EXPECT_EQ(Slurp(Dir / "Results.csv"), "an older file\r\n") << c.Parts;
    }
    std::filesystem::remove(Dir / "Results.csv");
    // The parts of the wrong grid options are refused as well.
    const TResult r = Run("--vary vf=2:5:3 --merge -o Results.csv p1.csv p2.csv p3.csv p4.csv");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "Results.csv"));
    // An output that is one of the parts would lose it.
    EXPECT_EQ(Run(Grid + " --merge -o p2.csv p1.csv p2.csv p3.csv p4.csv").Exit, 2);
    EXPECT_EQ(Slurp(Dir / "p2.csv"), p2);
    EXPECT_EQ(Run(Grid + " --merge --resume -o Results.csv p1.csv p2.csv p3.csv p4.csv").Exit, 2);
}

TEST_F(KoruSweepMerge, DefaultWorkersTakeTheSmallestLimit)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int affinity = CPU_COUNT(&set);
    if (affinity < 2)
        GTEST_SKIP() << "one processor: no limit can be seen below the affinity";
    const std::string run = "--vary vf=2:5:4 -o out.csv";

    EXPECT_NE(Run(run).Err.find("Workers: " + std::to_string(affinity) + " (affinity)\n"), std::string::npos);
    EXPECT_NE(Run(run, "SLURM_CPUS_PER_TASK=1").Err.find("Workers: 1 (SLURM_CPUS_PER_TASK)\n"), std::string::npos);
    // A limit above the affinity adds nothing; --jobs overrides every limit.
    EXPECT_NE(Run(run, "SLURM_CPUS_PER_TASK=4096").Err.find("Workers: " + std::to_string(affinity) + " (affinity)\n"),
              std::string::npos);
    EXPECT_NE(Run(run + " --jobs 2", "SLURM_CPUS_PER_TASK=1").Err.find("Workers: 2 (--jobs)\n"), std::string::npos);

    // A cgroup quota of 1 CPU, in a cgroup tree of the test's own with this process's cgroup path.
    std::ifstream self("/proc/self/cgroup");
    std::string path;
    for (std::string line; std::getline(self, line);)
        if (line.starts_with("0::/"))
            path = line.substr(4);
    const std::filesystem::path root = Dir.Path() / "cgroup";
    std::filesystem::create_directories(root / path);
    Spit((root / path / "cpu.max").string(), "100000 100000\n");
    const std::string cgroup = "KORU_TEST_CGROUP_ROOT='" + root.string() + "'";
    EXPECT_NE(Run(run, cgroup).Err.find("Workers: 1 (cgroup CPU quota)\n"), std::string::npos) << Run(run, cgroup).Err;
    Spit((root / path / "cpu.max").string(), "max 100000\n");
    EXPECT_NE(Run(run, cgroup).Err.find("(affinity)"), std::string::npos);
}

// -o of a sweep and of --merge, onto what is not a plain file: a FIFO and a device are written
// through and stay what they were, a link stays a link, a folder is refused.
TEST_F(KoruSweepMerge, OutputsThatAreNotPlainFiles)
{
    ASSERT_EQ(Run(Grid + " --jobs 1 -o serial.csv").Exit, 0);
    const std::string serial = Slurp(Dir / "serial.csv");
    const std::string parts = Shards(3);
    for (const std::string& mode : {std::string("--jobs 1"), "--merge" + parts}) {
        const std::string fifo = Dir / "pipe";
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // A reader in the background copies what comes through the FIFO.
        TResult r{};
        {
            const int status = std::system(("cd '" + Dir.Path().string() + "' && { cat pipe > read.csv & } && " +
                                            Sweep(Grid + " " + mode + " -o pipe") + "; s=$?; wait; exit $s")
                                               .c_str());
            r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            r.Err = Slurp(Dir / "err.txt");
        }
        EXPECT_EQ(r.Exit, 0) << mode << ": " << r.Err;
        EXPECT_TRUE(Slurp(Dir / "read.csv") == serial) << mode;
        EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << mode << ": the FIFO was replaced";

        std::filesystem::remove(Dir / "target.csv");
        std::filesystem::remove(Dir / "link.csv");
        std::filesystem::create_symlink("target.csv", Dir / "link.csv");
        r = Run(Grid + " " + mode + " -o link.csv");
        EXPECT_EQ(r.Exit, 0) << mode << ": " << r.Err;
        EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.csv")) << mode;
        EXPECT_TRUE(Slurp(Dir / "target.csv") == serial) << mode;

        std::filesystem::create_directories(Dir / "folder");
        r = Run(Grid + " " + mode + " -o folder");
        EXPECT_EQ(r.Exit, 2) << mode << ": " << r.Err;
        EXPECT_NE(r.Err.find("It is a folder"), std::string::npos) << r.Err;
    }

    // A null device of the test's own, in a mount namespace, never the system's /dev/null.
    if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare -m to make a device node";
    std::filesystem::create_directories(Dir / "dev");
    for (const std::string& mode : {std::string("--jobs 1"), "--merge" + parts}) {
        const std::string script = "mount -t tmpfs none '" + (Dir / "dev") + "' && mknod '" + (Dir / "dev/null") +
                                   "' c 1 3 && cd '" + Dir.Path().string() + "' && " + Sweep(Grid + " " + mode + " -o dev/null") +
                                   "; s=\\$?; [ -c '" + (Dir / "dev/null") + "' ] || s=99; exit \\$s";
        const int status = std::system(("unshare -m sh -c \"" + script + "\"").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << mode << ": exit " << WEXITSTATUS(status) << " (99: the device was replaced) " << Slurp(Dir / "err.txt");
    }
}

namespace {

std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t nl = bytes.find('\n', from);
        const std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
        lines.push_back(bytes.substr(from, end - from));
        from = end;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l;
    return bytes;
}

// Line `line` (from 1) of `bytes` with field `field` (from 0) replaced by `text`.
std::string WithField(const std::string& bytes, std::size_t line, std::size_t field, const std::string& text)
{
    std::vector<std::string> lines = Lines(bytes);
    std::string& l = lines.at(line - 1);
    std::size_t start = 0;
    for (std::size_t f = 0; f < field; ++f)
        start = l.find(", ", start) + 2;
    const std::size_t end = std::min(l.find(", ", start), l.find('\r', start));
    l.replace(start, end - start, text);
    return Joined(lines);
}

// The first `lines` lines of `bytes` and a few bytes of the next: a run cut short.
std::string Cut(const std::string& bytes, std::size_t lines)
{
    const std::vector<std::string> all = Lines(bytes);
    return Joined(std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lines))) +
           all.at(lines).substr(0, 9);
}

} // namespace

TEST_F(KoruSweepMerge, EveryLinesInputsAreCheckedAgainstThePlanOnResumeAndMerge)
{
    // A point list of 60 points, and the same list with its 30th point moved. Point 30 lies on
    // neither end of a shard of three, nor on a line --resume samples in a file of 45 lines.
    std::string listA = "vf,dbi\n", listB = listA;
    for (int i = 1; i <= 60; ++i) {
        const std::string vf = std::to_string(2.0 + 0.05 * i).substr(0, 4);
        listA += vf + "," + std::to_string(24 + i % 10) + "\n";
        listB += vf + "," + std::to_string(i == 30 ? 33 : 24 + i % 10) + "\n";
    }
    ASSERT_NE(listA, listB);
    Spit(Dir / "a.txt", listA);
    Spit(Dir / "b.txt", listB);
    ASSERT_EQ(Run("--points a.txt -o list.csv").Exit, 0);
    const std::string list = Slurp(Dir / "list.csv");
    ASSERT_EQ(Run(Grid + " -o grid.csv").Exit, 0);
    const std::string grid = Slurp(Dir / "grid.csv");
    const std::string ipGrid = "--units ip --vary vf=393.7:590.6:3 --vary dbi=77:86:4 --vary wbi=60:66:7";
    ASSERT_EQ(Run(ipGrid + " -o ip.csv").Exit, 0);
    const std::string ip = Slurp(Dir / "ip.csv");

    struct TCase {
        const char* what;
        std::string plan;     // the options of the run that resumes or merges
        std::string whole;    // the file that a run of plan A wrote, header and all
        std::string edited;   // the same with the inputs of one line changed ("" when not)
        std::size_t line;     // that line in the whole file, from 1
    } cases[] = {
        {"another point list", "--points b.txt", list, list, 31},
        {"a grid line's DBi", Grid, grid, WithField(grid, 31, 3, "34.00"), 31},
        {"an IP grid line's WBi by 0.01 degF", ipGrid, ip, WithField(ip, 33, 4, "63.01"), 33},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Lines(c.whole).size(), Lines(c.edited).size());
        // --resume of a file cut after 45 points: refused at the line, the file as it was.
        const std::string cut = Cut(c.edited, 46);
        Spit(Dir / "cut.csv", cut);
        const TResult resumed = Run(c.plan + " --resume -o cut.csv");
        EXPECT_EQ(resumed.Exit, 2) << resumed.Err;
        EXPECT_NE(resumed.Err.find("line " + std::to_string(c.line) + " "), std::string::npos) << resumed.Err;
        EXPECT_TRUE(Slurp(Dir / "cut.csv") == cut);
        // --merge of the three shards' files, the edited line in its part: nothing written.
        const std::vector<std::string> lines = Lines(c.edited);
        const std::size_t points = lines.size() - 1, size1 = (points + 2) / 3, size2 = (points + 1) / 3;
        Spit(Dir / "p1.csv", Joined({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(1 + size1)}));
        Spit(Dir / "p2.csv", Joined({lines.begin() + static_cast<std::ptrdiff_t>(1 + size1),
                                     lines.begin() + static_cast<std::ptrdiff_t>(1 + size1 + size2)}));
        Spit(Dir / "p3.csv", Joined({lines.begin() + static_cast<std::ptrdiff_t>(1 + size1 + size2), lines.end()}));
        std::filesystem::remove(Dir / "merged.csv");
        const TResult merged = Run(c.plan + " --merge -o merged.csv p1.csv p2.csv p3.csv");
        EXPECT_EQ(merged.Exit, 2) << merged.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "merged.csv"));
        const std::size_t part = c.line - 1 <= size1 ? 1 : c.line - 1 <= size1 + size2 ? 2 : 3;
        const std::size_t inPart = part == 1 ? c.line : part == 2 ? c.line - 1 - size1 : c.line - 1 - size1 - size2;
        EXPECT_NE(merged.Err.find("p" + std::to_string(part) + ".csv\" line " + std::to_string(inPart) + " "), std::string::npos)
            << merged.Err;
    }
    // The files of plan A itself pass the same checks: the inputs compare as written, units and all.
    for (const auto& [plan, whole] : {std::pair{std::string("--points a.txt"), list}, std::pair{Grid, grid}, std::pair{ipGrid, ip}}) {
        Spit(Dir / "cut.csv", Cut(whole, 46));
        const TResult dry = Run(plan + " --resume --dry-run -o cut.csv");
        EXPECT_EQ(dry.Exit, 0) << plan << ": " << dry.Err;
        EXPECT_NE(dry.Out.find("would continue cut.csv after 45 of"), std::string::npos) << plan << ": " << dry.Out;
    }
}

TEST_F(KoruSweepMerge, ASolvesShardsMergeToTheWholeSolve)
{
    const std::string solve = "--vary dbi=24:36:7 --vary te=3:9:4 --solve vf=0.5:5 --target Qt=40";
    ASSERT_EQ(Run(solve + " -o whole.csv").Exit, 0);
    const std::string parts = Shards(3, solve);
    const TResult r = Run(solve + " --merge -o merged.csv" + parts);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(Slurp(Dir / "merged.csv") == Slurp(Dir / "whole.csv"));
    // Against plain ratings of the same grid the solved lines are not the plan's.
    EXPECT_EQ(Run("--vary dbi=24:36:7 --vary te=3:9:4 --merge -o plain.csv" + parts).Exit, 2);
}
