// koru-sweep's designs, point lists and summary as a user runs them: each mode of a run gives the
// bytes of a plain serial run, a point list's lines are those of one-point grids, bad files and
// options are refused before anything is written, and the summary matches values worked by hand.
#include "KoruSweepProcess.h"
#include "ResultsText.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const std::string Ranges = "--vary vf=2:5 --vary dbi=35:25 --vary wbi=16:20 --vary te=4:8";

struct KoruSweepDesign : testing::Test {
    TTempDir Dir;

    TResult Run(const std::string& args, const std::string& env = "") { return RunKoruSweep(Dir, env, args); }
    std::string Serial(const std::string& args)
    {
        const TResult r = Run(args + " --jobs 1 -o serial.csv");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return Slurp(Dir / "serial.csv");
    }
    // 240 points over all four inputs, in an order no grid has, with CR LF line ends.
    std::string PointFile()
    {
        std::string text = "Suction,vf,DBI,wbi\r\n";
        for (int k = 0; k < 240; ++k)
            text += std::to_string(4 + (k * 7 % 17) * 0.25) + "," + std::to_string(2 + (k * 5 % 13) * 0.2) + "," +
                    std::to_string(25 + (k % 11)) + "," + std::to_string(16 + (k * 3 % 9) * 0.5) + "\r\n";
        Spit(Dir / "points.csv", text);
        return "--points points.csv";
    }
    std::vector<std::string> Designs()
    {
        return {"--design lhs --samples 300 --seed 9 " + Ranges, "--design random --samples 257 " + Ranges,
                "--design sobol --samples 256 --seed 3 " + Ranges, "--design sobol --samples 100 --vary te=4:8",
                PointFile()};
    }
};

} // namespace

TEST_F(KoruSweepDesign, JobsShardsAndResumeWriteTheSerialFile)
{
    for (const std::string& design : Designs()) {
        const std::string serial = Serial(design);
        ASSERT_GT(LineCount(serial), 100u) << design;
        EXPECT_EQ(FirstLines(serial, 1), "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n");
        for (const char* jobs : {"2", "4"}) {
            const TResult r = Run(design + " --jobs " + jobs + " -o parallel.csv");
            ASSERT_EQ(r.Exit, 0) << r.Err;
            EXPECT_TRUE(Same(Slurp(Dir / "parallel.csv"), serial)) << design << " --jobs " << jobs;
        }
        std::string joined;
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(Run(design + " --jobs 2 --shard " + std::to_string(k) + "/3 -o part.csv").Exit, 0);
            joined += Slurp(Dir / "part.csv");
        }
        EXPECT_TRUE(Same(joined, serial)) << design << ", 3 shards";
        for (std::size_t cut : {std::size_t{20}, FirstLines(serial, 50).size() + 17}) {
            Spit(Dir / "cut.csv", serial.substr(0, cut));
            const TResult r = Run(design + " --jobs 2 --resume -o cut.csv");
            ASSERT_EQ(r.Exit, 0) << r.Err;
            EXPECT_TRUE(Same(Slurp(Dir / "cut.csv"), serial)) << design << ", cut at " << cut;
        }
    }
}

// Another seed is another design: --resume refuses the file of the first, and leaves it as it is.
TEST_F(KoruSweepDesign, ResumeRefusesTheFileOfAnotherSeed)
{
    const std::string one = Serial("--design lhs --samples 50 --seed 1 " + Ranges);
    Spit(Dir / "one.csv", one.substr(0, one.size() / 2));
    const TResult r = Run("--design lhs --samples 50 --seed 2 " + Ranges + " --resume -o one.csv");
    EXPECT_EQ(r.Exit, 2) << r.Err;
    EXPECT_NE(r.Err.find("left as it is"), std::string::npos) << r.Err;
    EXPECT_TRUE(Same(Slurp(Dir / "one.csv"), one.substr(0, one.size() / 2)));
}

TEST_F(KoruSweepDesign, DefaultSeedIsPrintedAndRepeats)
{
    const TResult r = Run("--design random --samples 20 " + Ranges + " -o default.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("seed 20260101 (the default"), std::string::npos) << r.Err;
    ASSERT_EQ(Run("--design random --samples 20 --seed 20260101 " + Ranges + " -o given.csv").Exit, 0);
    EXPECT_TRUE(Same(Slurp(Dir / "default.csv"), Slurp(Dir / "given.csv")));
    ASSERT_EQ(Run("--design random --samples 20 --seed 20260102 " + Ranges + " -o other.csv").Exit, 0);
    EXPECT_NE(Slurp(Dir / "default.csv"), Slurp(Dir / "other.csv"));
}

// SIGTERM in the middle of a design: the lines done are the serial file's first lines, the exit is
// 143, and --resume completes the file.
TEST_F(KoruSweepDesign, SignalMidRunThenResume)
{
    const std::string big = "--design random --samples 400000 --seed 5 " + Ranges;
    const std::string serial = Serial(big);
    for (const char* jobs : {"1", "2"}) {
        std::filesystem::remove(Dir / "stopped.csv");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", KoruSweepCommand(Dir, "", big + " --jobs " + jobs + " -o stopped.csv").c_str(), nullptr);
            _exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code ec;
        while (std::filesystem::file_size(Dir / "stopped.csv", ec) == 0 || ec)
            if (std::chrono::steady_clock::now() > until)
                FAIL() << "no output";
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string stopped = Slurp(Dir / "stopped.csv");
        ASSERT_LT(stopped.size(), serial.size()) << "the run ended before the signal";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 143);
        EXPECT_TRUE(Same(stopped, FirstLines(serial, LineCount(stopped))));
        const TResult resumed = Run(big + " --jobs " + jobs + " --resume -o stopped.csv");
        ASSERT_EQ(resumed.Exit, 0) << resumed.Err;
        EXPECT_TRUE(Same(Slurp(Dir / "stopped.csv"), serial)) << "--jobs " << jobs;
    }
}

TEST_F(KoruSweepDesign, DryRunTellsPointsAndSize)
{
    const std::string design = "--design lhs --samples 150 " + Ranges;
    const std::string serial = Serial(design);
    const TResult r = Run(design + " --dry-run -o dry.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("150 points"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("(" + std::to_string(serial.size()) + " bytes)"), std::string::npos) << r.Out;
    EXPECT_FALSE(std::filesystem::exists(Dir / "dry.csv"));
}

// Each line of a point list is the line of a grid of one point there, the variables nested in the
// order of the file's columns; inputs the file does not name keep the engine's values.
TEST_F(KoruSweepDesign, PointListLinesAreOnePointGrids)
{
    Spit(Dir / "list.csv", "dbi,VF,te\n27.5,2.25,5\n31,4.75,7.5\n25,2,4\n");
    ASSERT_EQ(Run("--points list.csv -o list-out.csv").Exit, 0);
    const std::vector<std::string> lines = LinesOf(Slurp(Dir / "list-out.csv"));
    ASSERT_EQ(lines.size(), 4u);
    const char* grids[] = {"--vary dbi=27.5:27.5:1 --vary vf=2.25:2.25:1 --vary te=5:5:1",
                           "--vary dbi=31:31:1 --vary vf=4.75:4.75:1 --vary te=7.5:7.5:1",
                           "--vary dbi=25:25:1 --vary vf=2:2:1 --vary te=4:4:1"};
    for (int i = 0; i < 3; ++i) {
        const TResult grid = Run(std::string(grids[i]) + " -o -");
        ASSERT_EQ(grid.Exit, 0) << grid.Err;
        EXPECT_EQ(lines[static_cast<std::size_t>(i) + 1], LinesOf(grid.Out).at(1)) << grids[i];
    }
    Spit(Dir / "one.csv", "te\n6.5\n");
    const TResult one = Run("--points one.csv -o -");
    ASSERT_EQ(one.Exit, 0) << one.Err;
    EXPECT_EQ(LinesOf(one.Out).at(1), LinesOf(Run("--vary te=6.5:6.5:1 -o -").Out).at(1));
}

// A bad file is refused before anything is written: exit 2, the line and the column, no results
// file, and a results file already there is left as it was.
TEST_F(KoruSweepDesign, BadPointFilesAreRefused)
{
    struct Case {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"vf,flow\n2,3\n", "bad.csv, line 1, column 2: \"flow\" is not an input"},
        {"vf,dbi\r\n2,25\r\n3,2x\r\n", "bad.csv, line 3, column 2 (dbi): \"2x\" is not a number"},
        {"vf,dbi\n2,25\n3\n", "bad.csv, line 3, column 2 (dbi): no value; the line has 1 field where the header has 2"},
        {"wbi,te\n19,5,2\n", "bad.csv, line 2, column 3: \"2\" has no column; the line has 3 fields where the header has 2"},
    };
    for (const Case& c : cases) {
        Spit(Dir / "bad.csv", c.Text);
        const TResult r = Run("--points bad.csv -o new.csv");
        EXPECT_EQ(r.Exit, 2) << c.Text;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "new.csv")) << c.Text;
        Spit(Dir / "kept.csv", "mine\r\n");
        EXPECT_EQ(Run("--points bad.csv -o kept.csv").Exit, 2);
        EXPECT_EQ(Slurp(Dir / "kept.csv"), "mine\r\n");
    }
    // The results never go over the list they are rated from.
    Spit(Dir / "list.csv", "vf\n2\n");
    const TResult over = Run("--points list.csv -o ./list.csv");
    EXPECT_EQ(over.Exit, 2);
    EXPECT_NE(over.Err.find("is the point list itself"), std::string::npos) << over.Err;
    EXPECT_EQ(Slurp(Dir / "list.csv"), "vf\n2\n");

    const TResult missing = Run("--points nowhere.csv -o new.csv");
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_NE(missing.Err.find("cannot read nowhere.csv"), std::string::npos) << missing.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "new.csv"));
}

TEST_F(KoruSweepDesign, OptionsThatDoNotGoTogetherAreRefused)
{
    struct Case {
        const char* Args;
        const char* Message;
    } cases[] = {
        {"--design lhs --samples 10 --vary vf=2:5:4", "a COUNT has no place here"},
        {"--design lhs --vary vf=2:5", "--design needs --samples N"},
        {"--design lhs --samples 10", "at least one --vary"},
        {"--samples 10 --vary vf=2:5", "go with --design"},
        {"--design grid --samples 10 --vary vf=2:5", "\"grid\" is not a design"},
        {"--design random --samples 0 --vary vf=2:5", "--samples: \"0\" is out of range"},
        {"--design random --samples 10 --seed -1 --vary vf=2:5", "--seed: \"-1\" is not a seed"},
        {"--design lhs --samples 50000001 --vary vf=2:5", "at most 50000000 samples"},
        {"--design lhs --samples 10 --vary vf=2:5 --vary VF=1:2", "given twice"},
        {"--points p.csv --vary vf=2:5", "goes without --vary"},
        {"--points p.csv --design lhs", "goes without --design"},
        {"--summary r.csv --vary vf=2:5:3", "goes without --vary"},
    };
    for (const Case& c : cases) {
        const TResult r = Run(std::string(c.Args) + " -o out.csv");
        EXPECT_EQ(r.Exit, 2) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv")) << c.Args;
    }
}

// The file of ResultsSummaryTest: Vfi 1..5 and te 6, 6, 7, 7, 8 vary; Qt (2, 4, 5, 4, 5) has ties,
// DBo falls with Vfi, WBo does not vary. The correlations, worked by hand there, to four decimals:
// Vfi-Qt r = 6/sqrt(60) = 0.7746, rho = 7/sqrt(90) = 0.7379; te-Qt r = 3/sqrt(16.8) = 0.7319,
// rho = 7.25/9 = 0.8056; te-DBo r = -10/sqrt(112) = -0.9449, rho = -9/sqrt(90) = -0.9487.
TEST_F(KoruSweepDesign, SummaryOfAHandMadeFile)
{
    Spit(Dir / "hand.csv", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                           "0.500, 0.410, 1.00, 27.00, 19.00, 6.00, 2.000, 2.000, 20.00, 15.00\r\n"
                           "0.500, 0.410, 2.00, 27.00, 19.00, 6.00, 4.000, 4.000, 18.00, 15.00\r\n"
                           "0.500, 0.410, 3.00, 27.00, 19.00, 7.00, 5.000, 5.000, 16.00, 15.00\r\n"
                           "0.500, 0.410, 4.00, 27.00, 19.00, 7.00, 4.000, 4.000, 14.00, 15.00\r\n"
                           "0.500, 0.410, 5.00, 27.00, 19.00, 8.00, 5.000, 5.000, 12.00, 15.00\r\n");
    const TResult csv = Run("--summary hand.csv -o summary.csv");
    ASSERT_EQ(csv.Exit, 0) << csv.Err;
    const std::vector<std::string> rows = LinesOf(Slurp(Dir / "summary.csv"));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], "column,unit,min,mean,max,pearson_Vfi,spearman_Vfi,pearson_te,spearman_te");
    EXPECT_EQ(rows[3], "Vfi,m/s,1.00,3.0000,5.00,,,,");
    EXPECT_EQ(rows[6], "te,\u00B0C,6.00,6.8000,8.00,,,,");
    EXPECT_EQ(rows[7], "Qt,kW,2.000,4.00000,5.000,0.7746,0.7379,0.7319,0.8056");
    EXPECT_EQ(rows[9], "DBo,\u00B0C,12.00,16.0000,20.00,-1.0000,-1.0000,-0.9449,-0.9487");
    EXPECT_EQ(rows[10], "WBo,\u00B0C,15.00,15.0000,15.00,,,,");

    // The table: the same figures, each column's numbers ending where its heading ends.
    const TResult table = Run("--summary hand.csv");
    ASSERT_EQ(table.Exit, 0) << table.Err;
    const std::vector<std::string> lines = LinesOf(table.Out);
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("column"); });
    const auto qt = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Qt "); });
    ASSERT_NE(heading, lines.end()) << table.Out;
    ASSERT_NE(qt, lines.end()) << table.Out;
    EXPECT_EQ(heading->find("spearman_te") + std::string("spearman_te").size(), qt->find("0.8056") + 6) << table.Out;
    EXPECT_EQ(heading->find("pearson_Vfi") + std::string("pearson_Vfi").size(), qt->find("0.7746") + 6) << table.Out;
    EXPECT_NE(lines.front().find("5 points; varied inputs Vfi, te"), std::string::npos) << table.Out;

    // The summary never goes over the file it reads.
    const std::string hand = Slurp(Dir / "hand.csv");
    const TResult over = Run("--summary hand.csv -o ./hand.csv");
    EXPECT_EQ(over.Exit, 2);
    EXPECT_NE(over.Err.find("is the results file itself"), std::string::npos) << over.Err;
    EXPECT_EQ(Slurp(Dir / "hand.csv"), hand);

    Spit(Dir / "empty.csv", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n");
    const TResult empty = Run("--summary empty.csv");
    EXPECT_EQ(empty.Exit, 2);
    EXPECT_NE(empty.Err.find("holds no results lines"), std::string::npos) << empty.Err;
    EXPECT_EQ(Run("--summary nowhere.csv").Exit, 2);
}

// Qt's mean is 23.057 / 8 = 2.882125 exactly, a tie at the five decimals a mean of Qt gets; the
// double nearest it lies below (2.88212499999999982...), so it prints 2.88212, however many
// workers cut the file into pieces and whether its last line has its line end.
TEST_F(KoruSweepDesign, SummaryIsTheSameBytesWhateverTheJobs)
{
    const double qt[] = {1.482, 3.029, 4.116, 2.841, 2.934, 3.668, 2.554, 2.433};
    std::string text = "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo";
    for (int i = 0; i < 8; ++i) {
        char line[120];
        std::snprintf(line, sizeof line, "\r\n0.500, 0.410, %d.00, 27.00, 19.00, 6.00, %.3f, 2.000, 20.00, 15.00", i + 1, qt[i]);
        text += line;
    }
    Spit(Dir / "open.csv", text);
    Spit(Dir / "ended.csv", text + "\r\n");
    std::string first;
    for (const char* file : {"open.csv", "ended.csv"})
        for (const char* jobs : {"1", "2", "3", "5"}) {
            const TResult r = Run(std::string("--summary ") + file + " -o - -j " + jobs);
            ASSERT_EQ(r.Exit, 0) << r.Err;
            if (first.empty()) {
                first = r.Out;
                EXPECT_NE(first.find("\r\nQt,kW,1.482,2.88212,4.116,"), std::string::npos) << first;
            }
            EXPECT_EQ(r.Out, first) << file << " -j " << jobs;
        }
}

namespace {

// The test's own statistics, written the plain textbook way so that they owe nothing to the
// program's: two passes for the moments, ranks averaged over each run of equal values.
double MeanOf(const std::vector<double>& x)
{
    return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

double PearsonOf(const std::vector<double>& x, const std::vector<double>& y)
{
    const double mx = MeanOf(x), my = MeanOf(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

std::vector<double> RanksOf(const std::vector<double>& x)
{
    std::vector<double> ranks(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::size_t below = 0, equal = 0;
        for (double v : x) {
            below += v < x[i];
            equal += v == x[i];
        }
        ranks[i] = static_cast<double>(below) + (static_cast<double>(equal) + 1) / 2;
    }
    return ranks;
}

// A summary cell printed with `decimals` against the value it stands for.
void ExpectPrinted(const std::string& cell, double value, int decimals, const std::string& what)
{
    ASSERT_FALSE(cell.empty()) << what;
    EXPECT_LE(std::fabs(std::stod(cell) - value), 0.5 * std::pow(10.0, -decimals) + 1e-9) << what << ": " << cell << " for " << value;
}

std::vector<std::string> CellsOfCsv(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    if (line.ends_with(','))
        cells.push_back("");
    return cells;
}

} // namespace

// An LHS whose suction range reaches well below freezing: the coil frosts at some points, which
// the engine writes as zeros. The summary's figures are those of the rated lines alone.
TEST_F(KoruSweepDesign, SummaryLeavesFailedPointsOutOfEveryFigure)
{
    const TResult made = Run("--design lhs --samples 400 --seed 5 --vary vf=1:4 --vary dbi=22:32 --vary wbi=15:21 "
                             "--vary te=-12:8 -o frost.csv");
    // A run with failed points exits 1, its file written all the same.
    ASSERT_EQ(made.Exit, 1) << made.Err;
    std::array<std::vector<double>, 10> columns;
    std::size_t failed = 0, firstFailed = 0, lineNo = 0;
    for (const std::string& line : LinesOf(Slurp(Dir / "frost.csv"))) {
        ++lineNo;
        if (lineNo == 1)
            continue;
        std::array<double, 10> v{};
        std::stringstream in(line);
        std::string cell;
        for (double& x : v) {
            std::getline(in, cell, ',');
            x = std::stod(cell);
        }
        if (v[0] == 0 && v[6] == 0 && v[7] == 0) {
            if (failed++ == 0)
                firstFailed = lineNo;
            continue;
        }
        for (std::size_t c = 0; c < 10; ++c)
            columns[c].push_back(v[c]);
    }
    ASSERT_GT(failed, 10u) << "the design should frost at some points";
    ASSERT_GT(columns[0].size(), 100u);

    const TResult r = Run("--summary frost.csv -o s.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find(std::to_string(failed) + " failed points of frost.csv"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("(the first is line " + std::to_string(firstFailed) + ")"), std::string::npos) << r.Err;
    const std::vector<std::string> rows = LinesOf(Slurp(Dir / "s.csv"));
    ASSERT_EQ(rows.size(), 11u);
    ASSERT_EQ(rows[0], "column,unit,min,mean,max,pearson_Vfi,spearman_Vfi,pearson_DBi,spearman_DBi,pearson_WBi,spearman_WBi,"
                       "pearson_te,spearman_te");
    const std::array<int, 10> decimals{3, 3, 2, 2, 2, 2, 3, 3, 2, 2};
    const std::array<int, 4> inputs{2, 3, 4, 5};
    for (std::size_t c = 0; c < 10; ++c) {
        const std::vector<std::string> cells = CellsOfCsv(rows[c + 1]);
        ASSERT_EQ(cells.size(), 13u) << rows[c + 1];
        const std::vector<double>& x = columns[c];
        ExpectPrinted(cells[2], *std::min_element(x.begin(), x.end()), decimals[c], cells[0] + " min");
        ExpectPrinted(cells[3], MeanOf(x), decimals[c] + 2, cells[0] + " mean");
        ExpectPrinted(cells[4], *std::max_element(x.begin(), x.end()), decimals[c], cells[0] + " max");
        if (c >= 2 && c <= 5)
            continue;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::vector<double>& in = columns[static_cast<std::size_t>(inputs[i])];
            ExpectPrinted(cells[5 + 2 * i], PearsonOf(in, x), 4, cells[0] + " pearson " + std::to_string(inputs[i]));
            ExpectPrinted(cells[6 + 2 * i], PearsonOf(RanksOf(in), RanksOf(x)), 4, cells[0] + " spearman " + std::to_string(inputs[i]));
        }
    }
    // Counted as zeros, the frosted points would drag Qt's minimum to 0.
    EXPECT_NE(CellsOfCsv(rows[7])[2], "0.000");

    const TResult table = Run("--summary frost.csv");
    EXPECT_EQ(table.Exit, 0);
    EXPECT_NE(table.Out.find(std::to_string(columns[0].size()) + " points rated (" + std::to_string(failed) + " failed points left out)"),
              std::string::npos)
        << table.Out;

    // Nothing rated is nothing to summarise.
    Spit(Dir / "none.csv", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                           "0.000, 0.410, 1.00, 27.00, 19.00, -9.00, 0.000, 0.000, 27.00, 19.00\r\n"
                           "0.000, 0.410, 2.00, 27.00, 19.00, -9.00, 0.000, 0.000, 27.00, 19.00\r\n");
    const TResult none = Run("--summary none.csv -o n.csv");
    EXPECT_EQ(none.Exit, 1);
    EXPECT_NE(none.Err.find("no point of none.csv was rated"), std::string::npos) << none.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "n.csv"));
}
