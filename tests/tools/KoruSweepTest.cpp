// koru-sweep as a user runs it: arguments, files and exit codes.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs koru-sweep through the shell in a temporary folder and judges it by its exit status, its
// error text and the files it leaves. Run hands the arguments to RunKoruSweep, which waits for the
// child and reads back out.txt and err.txt; Lines then reads a results file from the same folder.
// The expected statuses are 0 for success, 1 for a calculation error, 2 for bad arguments and 3
// for a run that fails. GoogleTest builds a new fixture for each test, so runs within one test
// share files and settings, while separate tests do not.
struct KoruSweep : testing::Test {
    TTempDir Dir;

    // With one string it is the arguments; with two, the first is the environment. Swapping them
    // would put the options before the command, where the shell expects assignments.
    TResult Run(const std::string& args) { return Run("", args); }
    // env: assignments put before the command, "NAME=value NAME2=value".
    TResult Run(const std::string& env, const std::string& args) { return RunKoruSweep(Dir, env, args); }
    // The header counts as a line, so a file of N points gives N + 1 entries. The CR is checked
    // and taken off here, and callers compare plain text.
    std::vector<std::string> Lines(const std::string& file)
    {
        std::vector<std::string> lines;
        std::istringstream in(Slurp(Dir / file));
        for (std::string line; std::getline(in, line);) {
            // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
            // function returns a vector.
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
            // On an empty line size() - 1 wraps round to the largest size_t, and substr(0, ...)
            // still gives an empty string. A line without CR has already failed the test above and
            // loses its last character here.
            lines.push_back(line.substr(0, line.size() - 1));
        }
        return lines;
    }
};

TEST_F(KoruSweep, DefaultsWriteAirVelocityAlone)
{
    const TResult r = Run("");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = Lines("Results.csv");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find(", ", lines[i].find(", ") + 2) + 2, 4), std::to_string(i + 1) + ".00");
    EXPECT_NE(r.Err.find("Ready... (4 Points)"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Results.csv"), std::string::npos) << r.Err;
}

TEST_F(KoruSweep, VaryGivesNestingOrderAndStdout)
{
    const TResult r = Run("--vary vf=2:5:4 --vary 'Dry Bulb On=25:35:5' -o -");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    std::istringstream in(r.Out);
    std::string line;
    // Drops the header, so that n below is the index of the point, from 0.
    std::getline(in, line);
    int n = 0;
    for (; std::getline(in, line); ++n) {
        // Vfi and DBi are the third and fourth columns.
        std::istringstream row(line);
        std::string ma, qai, vfi, dbi;
        std::getline(row, ma, ',');
        std::getline(row, qai, ',');
        std::getline(row, vfi, ',');
        std::getline(row, dbi, ',');
        // The first --vary is the outer loop and the second the inner one, with 5 values 2.5
        // apart. For n = 7, the integer division 7 / 5 gives 1, so vf is 3, and 7 % 5 gives 2, so
        // dbi is 30.
        const double expectedVf = 2 + n / 5 * 1.0, expectedDb = 25 + 2.5 * (n % 5);
        EXPECT_DOUBLE_EQ(std::stod(vfi), expectedVf) << line;
        EXPECT_DOUBLE_EQ(std::stod(dbi), expectedDb) << line;
    }
    EXPECT_EQ(n, 20);
}

TEST_F(KoruSweep, BadArgumentsExit2)
{
    // The shell strips the quotes of -o '', which leaves an empty file name. VF repeats vf, since
    // input names are matched without regard to case. In the last case both ends are finite
    // doubles, but their distance, 2e308, overflows to infinity.
    const char* cases[] = {"--vary", "--vary xx=1:2:3", "--vary vf=1:2", "--vary vf=a:2:3", "--vary vf=1:2:0",
                           "--vary vf=1:2:3 --vary VF=1:2:3", "--bogus", "-o ''", "--vary vf=1:2:3:4", "--vary vf=-1e308:1e308:3"};
    for (const char* args : cases) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args;
        EXPECT_NE(r.Err.find("koru-sweep: "), std::string::npos) << args;
    }
    // A value given twice, where one is taken, would leave the last to win unseen.
    struct Twice {
        const char* Args;
        // Looked for anywhere in the error output. Both spellings of an option are reported under
        // one name: "-j 2 --jobs 3" says --jobs, and "-oa.csv --output=b.csv" says -o.
        const char* Says;
    } twice[] = {
        {"--summary a.csv --summary b.csv", "--summary given twice"},
        {"--model KC-4R-1000 --model KC-3R-1000", "--model given twice"},
        {"--design lhs --design sobol --samples 4 --vary vf=2:5", "--design given twice"},
        {"--solve vf=0.5:5 --solve vf=1:5 --target Qt=45 --vary dbi=27:27:1", "--solve given twice"},
        {"--solve vf=0.5:5 --target Qt=45 --target Qt=40 --vary dbi=27:27:1", "--target given twice"},
        {"-o a.csv -o b.csv", "-o given twice"},
        {"-oa.csv --output=b.csv", "-o given twice"},
        {"--select --need Qt=45 --at dbi=27 --at dbi=30", "--at given twice"},
        {"--select --need Qt=45 --at dbi=27,wbi=19,DBI=30", "dbi given twice"},
        {"--select --need Qt=45 --at te=5,te=5", "te given twice"},
        {"-j 2 --jobs 3", "--jobs given twice"},
        {"--shard 1/2 --shard 2/2", "--shard given twice"},
        {"--engine a.so --engine b.so", "--engine given twice"},
        {"--design lhs --samples 4 --samples 5 --vary vf=2:5", "--samples given twice"},
        {"--units ip --units si", "--units given twice"},
    };
    for (const Twice& c : twice) {
        // A run that got past its options would only count its points; --select takes no --dry-run.
        const std::string args = c.Args;
        const TResult r = Run(args + (args.starts_with("--select") ? "" : " --dry-run"));
        EXPECT_EQ(r.Exit, 2) << c.Args;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << ": " << r.Err;
    }
}

// Each mode takes only the options the help names for it; any other is refused with status 2,
// before anything is read or written, rather than dropped. A sweep refuses a mode's own options.
TEST_F(KoruSweep, EveryModeRefusesTheOptionsItDoesNotTake)
{
    // Every option with a value it would take.
    const std::vector<std::pair<std::string, std::string>> options{
        {"--vary", "vf=2:5:4"}, {"--model", "KC-4R-1000"}, {"--engine", "x.so"}, {"--threading-model", "Both"},
        {"-o", "out.csv"}, {"--jobs", "2"}, {"--shard", "1/2"}, {"--shard-header", ""}, {"--resume", ""},
        {"--dry-run", ""}, {"--merge", ""}, {"--list-models", ""}, {"--solve", "te=0:10"}, {"--target", "Qt=45"},
        {"--select", ""}, {"--need", "Qt=45"}, {"--at", "dbi=27"}, {"--max-vf", "2.5"}, {"--design", "lhs"},
        {"--samples", "10"}, {"--seed", "3"}, {"--points", "p.csv"}, {"--summary", "r.csv"}, {"--compare", "a.csv"},
        {"--tol", "Qt=1"}, {"--units", "ip"}, {"--unit", "Qt=MBh"}, {"--file-units", "si"},
    };
    struct Mode {
        const char* Option;
        // Compared as text with the names in the options table, so it needs the same spelling as
        // there: "-o", not "--output".
        std::vector<std::string> Takes;
    } modes[] = {
        {"--list-models", {"--engine", "--threading-model"}},
        {"--select", {"--need", "--at", "--max-vf", "-o", "--units", "--unit", "--engine", "--threading-model"}},
        {"--summary", {"-o", "--jobs", "--units", "--unit", "--file-units"}},
        {"--compare", {"-o", "--jobs", "--units", "--unit", "--tol", "--file-units"}},
        {"--merge", {"--vary", "--design", "--samples", "--seed", "--points", "--model", "--engine", "--threading-model",
                     "--shard-header", "-o", "--solve", "--target", "--units", "--unit"}},
    };
    for (const Mode& mode : modes) {
        const auto entry = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == mode.Option; });
        ASSERT_NE(entry, options.end());
        for (const auto& [name, value] : options) {
            // What is left is each option the mode must refuse, other modes among them, such as
            // --select with --merge. An option added to the table is thus tried against every mode
            // here, and has to be added to Takes where a mode accepts it.
            if (name == mode.Option || std::find(mode.Takes.begin(), mode.Takes.end(), name) != mode.Takes.end())
                continue;
            const std::string args = entry->first + " " + entry->second + " " + name + " " + value + " b.csv";
            const TResult r = Run(args);
            EXPECT_EQ(r.Exit, 2) << args << ": " << r.Err;
            // Status 2 is shared by all bad arguments, so this text is what shows that the pair
            // itself was refused: --select with --jobs must say "--select goes without --jobs:".
            EXPECT_NE(r.Err.find(std::string(mode.Option) + " goes without " + name + ":"), std::string::npos)
                << args << ": " << r.Err;
            // Only the pair of --list-models and -o names out.csv on its command line, as the
            // other modes in the table take -o. For the other pairs this holds that nothing is
            // written under that name.
            EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv")) << args;
        }
    }
    // A sweep, no mode given.
    for (const auto& [name, with] : std::vector<std::pair<std::string, std::string>>{
             {"--need Qt=45", "--need goes with --select"}, {"--at dbi=27", "--at goes with --select"},
             {"--max-vf 2.5", "--max-vf goes with --select"}, {"--tol Qt=1", "--tol goes with --compare"},
             {"--file-units ip", "--file-units goes with --summary or --compare"}}) {
        const TResult r = Run("--vary vf=2:5:4 -o out.csv " + name);
        EXPECT_EQ(r.Exit, 2) << name;
        EXPECT_NE(r.Err.find(with), std::string::npos) << name << ": " << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv")) << name;
    }
}

// The usual forms of option parsing: attached values, "=" values, and unambiguous prefixes give
// the same file as the spaced forms; a value given to a switch, and an ambiguous prefix, are refused.
TEST_F(KoruSweep, OptionFormsGiveTheSameFile)
{
    // Starts with a space because it is appended straight to the options. It has 3 x 3 = 9 points,
    // of which each run takes shard 2 of 3.
    const std::string grid = " --vary vf=2:3:3 --vary te=4:6:3";
    ASSERT_EQ(Run("-j 1 --model KC-4R-1000 --shard 2/3 -o spaced.csv" + grid).Exit, 0);
    const std::string spaced = Slurp(Dir / "spaced.csv");
    ASSERT_FALSE(spaced.empty());
    for (const char* forms : {"-j1 --model=KC-4R-1000 --shard=2/3 -oattached.csv",
                              "--jobs=2 --model=KC-4R-1000 --shard=2/3 --output=attached.csv",
                              "--jo 2 --mod KC-4R-1000 --shard 2/3 --out attached.csv"}) {
        // Without this, a form that wrote nothing, or wrote elsewhere, would pass on the file left
        // by the form before it.
        std::filesystem::remove(Dir / "attached.csv");
        const TResult r = Run(forms + grid);
        ASSERT_EQ(r.Exit, 0) << forms << "\n" << r.Err;
        // The forms run with one or two workers against a reference made with one, so this also
        // requires that the number of workers leaves the file unchanged.
        EXPECT_EQ(Slurp(Dir / "attached.csv"), spaced) << forms;
    }
    // "--sha" fits both --shard and --shard-header and is refused, while the full name --shard is
    // accepted above although --shard-header begins with it.
    for (const char* bad : {"--resume=yes", "--dry-run=1", "-j", "--jobs=", "stray", "--sha 2/3"}) {
        const TResult r = Run(bad);
        EXPECT_EQ(r.Exit, 2) << bad;
        EXPECT_NE(r.Err.find("koru-sweep: "), std::string::npos) << bad;
    }
    // An ambiguous abbreviation names its candidates, in getopt_long's own words.
    struct TAmbiguous {
        const char* args;
        // An added option that begins with one of these prefixes can change the list of
        // possibilities, and with it the text expected here.
        const char* says;
    } ambiguous[] = {
        {"--li", "option '--li' is ambiguous; possibilities: '--list-models' '--list-units'"},
        {"--d", "option '--d' is ambiguous; possibilities: '--design' '--dry-run'"},
        {"--sha=2/3", "option '--sha' is ambiguous; possibilities: '--shard' '--shard-header'"},
    };
    for (const TAmbiguous& a : ambiguous) {
        const TResult r = Run(a.args);
        EXPECT_EQ(r.Exit, 2) << a.args;
        EXPECT_NE(r.Err.find(a.says), std::string::npos) << a.args << ": " << r.Err;
    }
}

TEST_F(KoruSweep, CountErrorsSayTheAllowedRange)
{
    // 2147483647 is the largest signed 32-bit integer, and the first case is one above it. The
    // twenty-digit case does not fit 64 bits either, yet must still be told as out of range. 0 and
    // -3 are whole numbers below the range; 2.5 and doubled signs are not whole numbers at all.
    const std::string range = "a count is a whole number from 1 to 2147483647";
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--vary vf=0:1:2147483648", "count \"2147483648\" is out of range; "},
        {"--vary vf=0:1:99999999999999999999", "is out of range; "},
        {"--vary vf=0:1:0", "count \"0\" is out of range; "},
        {"--vary vf=0:1:-3", "count \"-3\" is out of range; "},
        {"--vary vf=0:1:2.5", "count \"2.5\" is not a whole number; "},
        {"--vary vf=0:1:+-3", "count \"+-3\" is not a whole number; "},
        {"--vary vf=0:1:++3", "is not a whole number; "},
    };
    for (const auto& c : cases) {
        const TResult r = Run(c.args);
        EXPECT_EQ(r.Exit, 2) << c.args;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.args << ": " << r.Err;
        EXPECT_NE(r.Err.find(range), std::string::npos) << c.args << ": " << r.Err;
    }
    // The start of a range is a number and not a count, so the doubled sign gets another message,
    // without the allowed range.
    const TResult signs = Run("--vary vf=+-2:5:4");
    EXPECT_EQ(signs.Exit, 2) << signs.Err;
    EXPECT_NE(signs.Err.find("start \"+-2\" is not a number"), std::string::npos) << signs.Err;
}

TEST_F(KoruSweep, PlusSignAcceptedInEveryNumber)
{
    const TResult r = Run("--vary vf=+2:+5:+4 --vary dbi=+25:+35:+3 -j +2 --shard +1/+1");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("Ready... (12 Points)"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Workers: 2 (--jobs)"), std::string::npos) << r.Err;
    // 4 velocities by 3 dry bulbs make 12 points, and the header is the 13th line; shard 1 of 1 is
    // the whole grid.
    EXPECT_EQ(Lines("Results.csv").size(), 13u);
    EXPECT_EQ(Run("-j ++2").Exit, 2);
    EXPECT_EQ(Run("-j +-2").Exit, 2);
}

TEST_F(KoruSweep, FailuresExit3WithTheirText)
{
    std::filesystem::create_directory(Dir / "taken");
    // A folder as -o is refused before the run, as a bad argument.
    TResult r = Run("-o taken");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("Cannot create file \"taken\": It is a folder; nothing was written."), std::string::npos) << r.Err;
    // A file in a folder that does not exist fails the run.
    r = Run("-o missing/Results.csv");
    EXPECT_EQ(r.Exit, 3);
    EXPECT_NE(r.Err.find("Data file or connection error..."), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("The folder does not exist."), std::string::npos) << r.Err;

    // A model the engine does not know is a bad argument (exit 2), with the engine's own text.
    r = Run("--model 'No Such Coil'");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("Unknown coil model \"No Such Coil\""), std::string::npos) << r.Err;

    // A library that cannot be loaded is a failed run here, status 3, whereas --register-engine
    // refuses such a path with status 2.
    r = Run("--engine /nonexistent/engine.so");
    EXPECT_EQ(r.Exit, 3);
    EXPECT_NE(r.Err.find(", ClassID: {"), std::string::npos) << r.Err;
}

TEST_F(KoruSweep, CalculationErrorExits1)
{
    // A wet bulb above the dry bulb has no physical meaning: every line is still written.
    const TResult r = Run("--vary wbi=20:30:3 --vary dbi=25:25:1");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Err.find("Calculation error..."), std::string::npos) << r.Err;
    // Of the wet bulbs 20, 25 and 30, only 30 lies above the dry bulb of 25. The run goes on past
    // it, so the file has the header and all 3 points.
    EXPECT_EQ(Lines("Results.csv").size(), 4u);
}

// The test engine answers unlike the built-in one: its model name, and values worked out by hand
// from its inputs (Vfi 2, DBi 27, WBi 19, te 5: ma 0.6 * 2, Qai 0.5 * 2, Qt 1.2 * 22, Qs 1.2 * 8,
// DBo (27 + 5) / 2, WBo (19 + 5) / 2).
const std::string TestEngine = KORU_LIB_DIR "/libkoru_test_engine.so";
// Rests on the default grid as well as on the engine: velocity starts at 2.00 and the other inputs
// stay at 27.00, 19.00 and 5.00. Changing those defaults breaks the tests that compare with this
// line.
const std::string TestEngineFirstLine = "1.200, 1.000, 2.00, 27.00, 19.00, 5.00, 26.400, 9.600, 16.00, 12.00";

TEST_F(KoruSweep, EngineLibrary)
{
    TResult r = Run("--engine '" + TestEngine + "' -o lib.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("Coil model: TEST-COIL"), std::string::npos) << r.Err;
    auto lines = Lines("lib.csv");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], TestEngineFirstLine);

    // --engine holds for its own run only, so the next run without it must be back on the built-in
    // engine.
    r = Run("-o builtin.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err.find("TEST-COIL"), std::string::npos) << r.Err;
    lines = Lines("builtin.csv");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1], TestEngineFirstLine);
}

TEST_F(KoruSweep, RegisteredEngineIsFoundUntilUnregistered)
{
    // A library that does not serve an engine is refused with the reason, and nothing is
    // registered: the next run still has the built-in engine.
    Spit(Dir / "notalibrary.so", "text\n");
    struct TRefused {
        const char* env;
        std::string library;
        const char* says;
    } refused[] = {
        {"", "/nonexistent/libengine.so", "cannot open shared object file"},
        {"", (Dir / "notalibrary.so"), "notalibrary.so"},
        {"KORU_TEST_ENGINE_CREATE=80004005", TestEngine, "Unspecified error"},
    };
    for (const TRefused& c : refused) {
        SCOPED_TRACE(c.library);
        TResult r = RunKoruSweep(Dir, c.env, "--register-engine '" + c.library + "'");
        EXPECT_EQ(r.Exit, 2) << r.Err;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("nothing registered"), std::string::npos) << r.Err;
        // Runs without c.env, so the test engine would work normally if the refused registration
        // had been kept, and TEST-COIL would then show in the error output.
        r = Run("-o builtin.csv");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err.find("TEST-COIL"), std::string::npos) << r.Err;
    }
    TResult r{};

    // Each Run is a new process, so the registration has to outlast the one that made it: the next
    // run names no engine and must still find it.
    ASSERT_EQ(Run("--register-engine '" + TestEngine + "'").Exit, 0);
    r = Run("-o registered.csv");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("Coil model: TEST-COIL"), std::string::npos) << r.Err;
    const auto lines = Lines("registered.csv");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], TestEngineFirstLine);

    ASSERT_EQ(Run("--unregister-engine").Exit, 0);
    // builtin.csv is already there from the loop above, so the error output, not the file, tells
    // which engine ran.
    r = Run("-o builtin.csv");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err.find("TEST-COIL"), std::string::npos) << r.Err;
}

TEST_F(KoruSweep, ThreadingModelDeclaredWithTheEngine)
{
    TResult r = Run("--register-engine '" + TestEngine + "' --threading-model both");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("threading model Both"), std::string::npos) << r.Err;
    // Registering again without a threading model must clear the Both declared just before, not
    // keep it.
    r = Run("--register-engine '" + TestEngine + "'");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("threading model none declared"), std::string::npos) << r.Err;

    EXPECT_EQ(Run("--engine '" + TestEngine + "' --threading-model Free").Exit, 0);
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--engine x.so --threading-model Single", "\"Single\" is not a threading model"},
        {"--threading-model Both", "--threading-model goes with --engine or --register-engine"},
        {"--register-engine x.so --threading-model", "--threading-model needs a value"},
    };
    for (const auto& c : cases) {
        r = Run(c.args);
        EXPECT_EQ(r.Exit, 2) << c.args;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.args << ": " << r.Err;
    }
}

TEST_F(KoruSweep, EngineFailureMidRunExits3AndKeepsTheLinesBefore)
{
    const TResult r = Run("KORU_TEST_ENGINE_FAIL=Calculate KORU_TEST_ENGINE_FAIL_WHEN=DBi=30", "--engine '" + TestEngine +
                          "' --vary dbi=25:35:5");
    EXPECT_EQ(r.Exit, 3) << r.Err;
    EXPECT_NE(r.Err.find("Test engine: Calculate failed"), std::string::npos) << r.Err;
    // The dry bulbs are 25, 27.5, 30, 32.5 and 35, and the engine fails at the third. The header
    // and two lines stay; unlike a calculation error, the failure ends the run.
    EXPECT_EQ(Lines("Results.csv").size(), 3u);
}

TEST_F(KoruSweep, ListUnits)
{
    // The golden listing was written down from the unit tables, not made by the program.
    const std::string golden = Slurp(KORU_TEST_DATA_DIR "/units.tsv");
    ASSERT_FALSE(golden.empty()) << "no " KORU_TEST_DATA_DIR "/units.tsv";
    const TResult r = Run("--list-units");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Which calorie kcal/hr is, beside the table: 3600 kJ/hr per kW over the mean calorie's
    // 4.19002 J is 859.184.
    EXPECT_NE(r.Err.find("mean calorie"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("859.184 kcal/hr per kW"), std::string::npos) << r.Err;
    std::istringstream got(r.Out), want(golden);
    int row = 1;
    // Driven by the golden rows, so a listing that stops early fails with the number of the first
    // row it lacks. Extra rows pass unseen here and are caught by the comparison of the whole
    // text.
    for (std::string g, w; std::getline(want, w); ++row) {
        ASSERT_TRUE(std::getline(got, g)) << "the listing ends before row " << row << ": " << w;
        EXPECT_EQ(g, w) << "row " << row;
    }
    EXPECT_EQ(r.Out, golden); // nothing more, and the same line ends
}

} // namespace
