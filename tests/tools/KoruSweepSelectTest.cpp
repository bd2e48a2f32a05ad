// Coil selection: koru-sweep's --list-models, --solve and --select as a user runs them, and the
// solve of one point against the built-in engine.
#include "KoruSweepProcess.h"

#include "../engine/sim/CoilOracle.h"
#include "engine/KoruCoil.h"
#include "results/ResultsFormat.h"
#include "study/SolvePoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The ten numbers of a results line.
std::vector<double> Values(const std::string& line)
{
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        v.push_back(std::stod(field));
    return v;
}

struct KoruSweepSelect : testing::Test {
    TTempDir Dir;
    TResult Run(const std::string& args) { return RunKoruSweep(Dir, "", args); }
};

} // namespace

TEST_F(KoruSweepSelect, ListModelsGivesTheCatalogueAndRatingsThatMatchTheIntegration)
{
    const TResult r = Run("--list-models");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Face areas, rows and conductances as docs/engine.md gives them; Qt and Qs at the rating
    // point within 1 % of the numerical integration of the same coil.
    struct TExpected {
        const char* name;
        double area;
        int rows;
        double uaa, uar;
    } expected[] = {{"KC-4R-1000", 1.0, 4, 4.0, 8.0},
                    {"KC-3R-1000", 1.0, 3, 3.0, 6.0},
                    {"KC-6R-1000", 1.0, 6, 6.0, 12.0},
                    {"KC-4R-1600", 1.6, 4, 6.4, 12.8},
                    {"KC-8R-2500", 2.5, 8, 20.0, 40.0}};
    const auto lines = SplitLines(r.Out);
    for (const TExpected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(e.name, 0) == 0; });
        ASSERT_NE(line, lines.end()) << r.Out;
        std::istringstream in(line->substr(std::string(e.name).size()));
        double area = 0, uaa = 0, uar = 0, qt = 0, qs = 0, dbo = 0, wbo = 0;
        int rows = 0;
        in >> area >> rows >> uaa >> uar >> qt >> qs >> dbo >> wbo;
        ASSERT_TRUE(in) << *line;
        EXPECT_DOUBLE_EQ(area, e.area);
        EXPECT_EQ(rows, e.rows);
        EXPECT_DOUBLE_EQ(uaa, e.uaa);
        EXPECT_DOUBLE_EQ(uar, e.uar);
        const TOracleResults o = IntegrateCoil(*FindCoil(e.name), {2.5, 27.0, 19.0, 5.0}, 200);
        EXPECT_NEAR(qt, o.Qt, 0.01 * o.Qt + 0.05);
        EXPECT_NEAR(qs, o.Qs, 0.01 * o.Qs + 0.05);
        EXPECT_NEAR(dbo, o.DBo, 0.25);
        EXPECT_NEAR(wbo, o.WBo, 0.25);
    }
}

TEST_F(KoruSweepSelect, UnknownModelExits2AndNamesTheModels)
{
    const TResult r = Run("--model NOSUCH");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("NOSUCH"), std::string::npos) << r.Err;
    for (const char* name : {"KC-4R-1000", "KC-3R-1000", "KC-6R-1000", "KC-4R-1600", "KC-8R-2500"})
        EXPECT_NE(r.Err.find(name), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "Results.csv"));
}

TEST_F(KoruSweepSelect, SolvedLinesMeetTheirTarget)
{
    // Each column aimed at through an input it moves monotonically, at several points of a grid.
    struct TCase {
        const char* args;
        int column;
        double target;
    } cases[] = {
        {"--vary dbi=25:35:3 --vary te=4:8:2 --solve vf=0.5:5 --target Qt=45", rcQt, 45.0},
        {"--vary dbi=25:35:3 --solve vf=0.5:5 --target qs=30.5", rcQs, 30.5},
        {"--vary vf=1.5:3.5:3 --solve te=0:15 --target DBo=15.5", rcDBo, 15.5},
        {"--vary vf=1.5:3.5:3 --solve te=0:15 --target WBo=13.25", rcWBo, 13.25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        const TResult r = Run(std::string(c.args) + " -o -");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const auto lines = SplitLines(r.Out);
        ASSERT_GE(lines.size(), 4u);
        const int decimals = ResultsColumns[static_cast<std::size_t>(c.column)].Decimals;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto v = Values(lines[i]);
            ASSERT_EQ(v.size(), 10u) << lines[i];
            // Written as the target: within half a unit of the last decimal.
            EXPECT_NEAR(v[static_cast<std::size_t>(c.column)], c.target, 0.5 * std::pow(10.0, -decimals)) << lines[i];
            EXPECT_GT(v[rcMa], 0.0) << lines[i];
        }
        EXPECT_NE(r.Err.find("engine calls per point"), std::string::npos) << r.Err;
    }
}

TEST_F(KoruSweepSelect, UnreachableTargetWritesTheFailedLineNamesThePointAndExits1)
{
    const TResult r = Run("--vary dbi=27:27:1 --vary wbi=19:19:1 --vary te=5:5:1 --solve vf=0.5:1 --target Qt=45 -o -");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    const auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    const auto v = Values(lines[1]);
    EXPECT_EQ(v[rcMa], 0.0);
    EXPECT_EQ(v[rcQt], 0.0);
    EXPECT_EQ(v[rcQs], 0.0);
    EXPECT_EQ(v[rcDBi], 27.0);
    // The message names the point and the range of Qt that vf 0.5 to 1 covers: plain ratings at
    // the two ends.
    const auto atLow = Values(SplitLines(RunKoruSweep(Dir, "", "--vary vf=0.5:0.5:1 --vary dbi=27:27:1 -o -").Out)[1]);
    const auto atHigh = Values(SplitLines(RunKoruSweep(Dir, "", "--vary vf=1:1:1 --vary dbi=27:27:1 -o -").Out)[1]);
    char low[32], high[32];
    std::snprintf(low, sizeof low, "%.3f", atLow[rcQt]);
    std::snprintf(high, sizeof high, "%.3f", atHigh[rcQt]);
    EXPECT_NE(r.Err.find("dbi 27.00, wbi 19.00, te 5.00"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(std::string("from ") + low + " to " + high), std::string::npos) << r.Err << " " << low << " " << high;
    EXPECT_NE(r.Err.find("45.000"), std::string::npos) << r.Err;

    // A target with more decimals than the column is told with its own: 67.385 would be another.
    for (const auto& [target, told] : std::vector<std::pair<std::string, std::string>>{
             {"67.3855", "never reaches 67.3855 kW"}, {"+67.38550", "never reaches 67.3855 kW"}, {"67", "never reaches 67.000 kW"}}) {
        const TResult more = Run("--vary dbi=27:27:1 --vary wbi=19:19:1 --vary te=5:5:1 --solve vf=0.5:1 --target Qt=" + target + " -o -");
        EXPECT_EQ(more.Exit, 1) << more.Err;
        EXPECT_NE(more.Err.find(told), std::string::npos) << target << ": " << more.Err;
    }
}

TEST_F(KoruSweepSelect, SolveRunsInParallelInShardsResumedAndDry)
{
    const std::string solve = "--vary dbi=24:36:7 --vary te=3:9:4 --solve vf=0.5:5 --target Qt=40";
    ASSERT_EQ(Run(solve + " -j 1 -o one.csv").Exit, 0);
    const std::string whole = Slurp(Dir / "one.csv");
    ASSERT_EQ(SplitLines(whole).size(), 29u);

    ASSERT_EQ(Run(solve + " -j 2 -o two.csv").Exit, 0);
    EXPECT_EQ(Slurp(Dir / "two.csv"), whole);

    ASSERT_EQ(Run(solve + " -j 1 --shard 1/2 -o s1.csv").Exit, 0);
    ASSERT_EQ(Run(solve + " -j 1 --shard 2/2 -o s2.csv").Exit, 0);
    EXPECT_EQ(Slurp(Dir / "s1.csv") + Slurp(Dir / "s2.csv"), whole);

    // An interrupted file: the header and 10 lines, the 11th cut short.
    std::size_t cut = 0;
    for (int i = 0; i < 11; ++i)
        cut = whole.find('\n', cut) + 1;
    Spit(Dir / "resumed.csv", whole.substr(0, cut + 7));
    const TResult resumed = Run(solve + " -j 1 --resume -o resumed.csv");
    ASSERT_EQ(resumed.Exit, 0) << resumed.Err;
    EXPECT_EQ(Slurp(Dir / "resumed.csv"), whole);

    const TResult dry = Run(solve + " --dry-run");
    ASSERT_EQ(dry.Exit, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("28 points"), std::string::npos) << dry.Out;
    const std::string size = std::to_string(whole.size()) + " bytes";
    EXPECT_NE(dry.Out.find(size), std::string::npos) << dry.Out << " against " << size;
}

TEST_F(KoruSweepSelect, SolveAtThePointsOfADesign)
{
    Spit(Dir / "points.csv", "dbi,te\n26,4\n31.5,6\n34,7.5\n");
    const TResult r = Run("--points points.csv --solve vf=0.5:5 --target Qs=30 -o -");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), 4u) << r.Out;
    const double dbi[] = {26, 31.5, 34}, te[] = {4, 6, 7.5};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto v = Values(lines[i]);
        EXPECT_EQ(v[rcDBi], dbi[i - 1]) << lines[i];
        EXPECT_EQ(v[rcTe], te[i - 1]) << lines[i];
        EXPECT_NEAR(v[rcQs], 30.0, 0.0005) << lines[i];
    }
    // A design that sets the solved input itself leaves nothing to solve.
    Spit(Dir / "vf.csv", "vf,dbi\n2.5,27\n");
    EXPECT_EQ(Run("--points vf.csv --solve vf=0.5:5 --target Qs=30").Exit, 2);
}

TEST_F(KoruSweepSelect, BadSolveAndSelectArgumentsExit2)
{
    const char* cases[] = {
        "--solve vf=0.5:5",                                        // no target
        "--target Qt=45 --vary dbi=25:30:2",                       // target without a solve
        "--solve xx=0:1 --target Qt=45 --vary dbi=25:30:2",        // no such input
        "--solve te=10:0 --target Qt=45",                          // LOW above HIGH
        "--solve te=0:a --target Qt=45",                           // not a number
        "--solve te=0:15 --target ma=2",                           // not a result to aim at
        "--solve te=0:15 --target Qt=45 --vary te=1:2:2",          // solved input also varied
        "--solve vf=0.5:5 --target Qt=45",                         // the default grid varies vf
        "--select",                                                // no need
        "--select --need DBo=12",                                  // not a capacity
        "--select --need Qt=-3",                                   // not above 0
        "--select --need Qt=45 --at vf=2",                         // vf is what is found
        "--select --need Qt=45 --at dbi=27,wbi",                   // no value
        "--select --need Qt=45 --max-vf 0.1",                      // below the lowest velocity
        "--select --need Qt=45 --vary dbi=25:30:2",                // not a grid
        "--select --need Qt=45 --need qt=50",                      // two needs on one column
    };
    for (const char* args : cases) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args << "\n" << r.Err;
        EXPECT_NE(r.Err.find("koru-sweep: "), std::string::npos) << args;
    }
}

TEST_F(KoruSweepSelect, SelectionJustMeetsAndJustMissesAtTheVelocityLimit)
{
    // docs/engine.md: KC-4R-1000 gives 49.0 kW at 2.5 m/s and 27/19 °C, te 5 °C; KC-3R-1000
    // 39.4 kW. A need of 48.9 kW is just met below the 2.5 m/s limit by the 4-row coil, and one of
    // 49.1 kW just missed; the 3-row coil misses both.
    {
        const TResult r = Run("--select --need Qt=48.9 --at dbi=27,wbi=19,te=5 --max-vf 2.5");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const auto lines = SplitLines(r.Out);
        const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("KC-4R-1000 ", 0) == 0; });
        ASSERT_NE(row, lines.end()) << r.Out;
        std::istringstream in(row->substr(11));
        double area = 0, rows = 0, vf = 0, qt = 0;
        in >> area >> rows >> vf >> qt;
        EXPECT_GT(vf, 2.4);
        EXPECT_LE(vf, 2.5);
        EXPECT_NEAR(qt, 48.9, 0.0005);
        const auto missed = r.Out.find("KC-3R-1000   needs ");
        ASSERT_NE(missed, std::string::npos) << r.Out;
        EXPECT_LT(missed, r.Out.size());
        EXPECT_GT(missed, r.Out.find("cannot meet")) << r.Out;
    }
    {
        const TResult r = Run("--select --need Qt=49.1 --at dbi=27,wbi=19,te=5 --max-vf 2.5");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const auto reason = r.Out.find("KC-4R-1000   needs 2.5");
        ASSERT_NE(reason, std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("m/s > 2.50", reason), std::string::npos) << r.Out;
        EXPECT_GT(reason, r.Out.find("cannot meet")) << r.Out;
    }
}

TEST_F(KoruSweepSelect, SelectionRanksSmallestFirstAndHonoursTheLimitInTableAndCsv)
{
    // Every coil meets a small need; smallest first: face area, then rows (docs/engine.md).
    const TResult r = Run("--select --need Qt=20 --need Qs=15 --max-vf 5 -o chosen.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto csv = SplitLines(Slurp(Dir / "chosen.csv"));
    ASSERT_EQ(csv.size(), 6u);
    const char* order[] = {"KC-3R-1000", "KC-4R-1000", "KC-6R-1000", "KC-4R-1600", "KC-8R-2500"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(csv[static_cast<std::size_t>(i + 1)].rfind(std::string(order[i]) + ",", 0), 0u) << csv[static_cast<std::size_t>(i + 1)];
        EXPECT_NE(csv[static_cast<std::size_t>(i + 1)].find(",yes,"), std::string::npos);
    }
    std::size_t previous = 0;
    for (const char* name : order) {
        const std::size_t at = r.Out.find(name);
        ASSERT_NE(at, std::string::npos) << r.Out;
        EXPECT_GT(at, previous) << name;
        previous = at;
    }

    // The 3-row coil needs more than 2.5 m/s for 45 kW: out at the default limit, in at 3.5 m/s.
    const TResult standard = Run("--select --need Qt=45 --need Qs=30 --at dbi=27,wbi=19,te=5 -o limited.csv");
    ASSERT_EQ(standard.Exit, 0) << standard.Err;
    EXPECT_NE(standard.Out.find("up to 2.50 m/s"), std::string::npos) << standard.Out;
    const auto reason = standard.Out.find("KC-3R-1000   needs ");
    ASSERT_NE(reason, std::string::npos) << standard.Out;
    const double needed = std::stod(standard.Out.substr(reason + 19));
    EXPECT_GT(needed, 2.5);
    EXPECT_LE(needed, 3.5);
    const auto limited = Slurp(Dir / "limited.csv");
    EXPECT_NE(limited.find("KC-3R-1000,1.00,3,no,"), std::string::npos) << limited;
    EXPECT_NE(limited.find("m/s > 2.50"), std::string::npos) << limited;

    const TResult wider = Run("--select --need Qt=45 --need Qs=30 --at dbi=27,wbi=19,te=5 --max-vf 3.5");
    ASSERT_EQ(wider.Exit, 0) << wider.Err;
    EXPECT_EQ(wider.Out.find("KC-3R-1000   needs"), std::string::npos) << wider.Out;
    EXPECT_LT(wider.Out.find("KC-3R-1000"), wider.Out.find("KC-4R-1000")) << wider.Out;
}

namespace {

// One plain rating of a model at a face velocity, as a user would run it: the ten values, or none
// when the engine cannot rate the point.
std::optional<std::vector<double>> PlainRating(const TTempDir& dir, const std::string& model, double vf, const std::string& at)
{
    char v[32];
    std::snprintf(v, sizeof v, "%.6f", vf);
    const TResult r = RunKoruSweep(dir, "", "--model " + model + " --vary vf=" + v + ":" + v + ":1 " + at + " -o -");
    const auto lines = SplitLines(r.Out);
    if (r.Exit != 0 || lines.size() != 2)
        return std::nullopt;
    return Values(lines[1]);
}

// The table row of a model that meets the need: Vf, Qt and the Qt margin as written.
struct TRow {
    double Vf = 0, Qt = 0;
    std::string Margin;
};

std::optional<TRow> MeetingRow(const std::string& table, const std::string& model)
{
    const auto lines = SplitLines(table);
    const auto cannot = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Coils that cannot", 0) == 0; });
    const auto row = std::find_if(lines.begin(), cannot, [&](const std::string& l) { return l.rfind(model + " ", 0) == 0; });
    if (row == cannot)
        return std::nullopt;
    std::istringstream in(row->substr(model.size()));
    double area = 0, rows = 0, qs = 0;
    TRow r;
    in >> area >> rows >> r.Vf >> r.Qt >> qs >> r.Margin;
    return r;
}

} // namespace

TEST_F(KoruSweepSelect, SelectionFindsWhatABisectionOnPlainRatingsFindsWhereLowVelocitiesFrost)
{
    // At te -2 °C the wet surface frosts at low face velocities: 0.5 m/s cannot be rated, so the
    // range's low end fails, yet the coils meet 60 kW further up. Once with the range's high end
    // within the engine's, once beyond it (up to 6 m/s, which the engine refuses above 5).
    const std::string at = "--vary dbi=27:27:1 --vary wbi=19:19:1 --vary te=-2:-2:1";
    for (const char* maxVf : {"3", "6"}) {
        SCOPED_TRACE(maxVf);
        const TResult r = Run(std::string("--select --need Qt=60 --at dbi=27,wbi=19,te=-2 --max-vf ") + maxVf);
        ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
        // KC-8R-2500 meets the need at once where frost stops: there the bisection finds the edge.
        for (const std::string model : {"KC-4R-1000", "KC-6R-1000", "KC-8R-2500"}) {
            SCOPED_TRACE(model);
            ASSERT_FALSE(PlainRating(Dir, model, 0.5, at)) << "0.5 m/s should frost";
            // The lowest velocity where a plain run rates the point and gives 60 kW.
            auto meets = [&](double vf) {
                const auto v = PlainRating(Dir, model, vf, at);
                return v && (*v)[rcQt] >= 60.0;
            };
            double low = 0.5, high = 3.0;
            ASSERT_TRUE(meets(high));
            while (high - low > 0.001) {
                const double mid = 0.5 * (low + high);
                (meets(mid) ? high : low) = mid;
            }
            const std::optional<TRow> row = MeetingRow(r.Out, model);
            ASSERT_TRUE(row) << r.Out;
            EXPECT_NEAR(row->Vf, high, 0.005 + 0.001) << r.Out;
            EXPECT_GE(row->Qt, 60.0);
            EXPECT_EQ(row->Margin.find('-'), std::string::npos) << row->Margin;
            EXPECT_GE(std::stod(row->Margin), 0.0);
        }
    }
}

TEST_F(KoruSweepSelect, SelectionNamesEachCoilsReasonAndExits1WhenNoneMeetsTheNeed)
{
    // A plain rating at 5 m/s, the highest velocity the engine rates: what the 3-row coil gives at most.
    const auto most = PlainRating(Dir, "KC-3R-1000", 5.0, "--vary dbi=27:27:1 --vary wbi=19:19:1 --vary te=-2:-2:1");
    ASSERT_TRUE(most);
    char gives[64];
    std::snprintf(gives, sizeof gives, "gives only %.1f kW of Qt 500.0 kW at 5.00 m/s", (*most)[rcQt]);
    struct TCase {
        const char* args;
        int exit;
        std::vector<std::string> inReasons; // in the 3-row coil's reason
    } cases[] = {
        // Nothing rates: the wet bulb above the dry bulb, the engine's own reason for every coil.
        {"--need Qt=45 --at dbi=20,wbi=25,te=5", 1, {"from 0.50 to 5.00 m/s", "wet bulb is above the entering dry bulb"}},
        // Rated between frost and the velocity limit, and short of the need there.
        {"--need Qt=500 --at dbi=27,wbi=19,te=-2 --max-vf 6", 1,
         {gives, "below 0.", "frost", "above 5.00 m/s", "face velocity must lie between"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        const TResult r = Run(std::string("--select ") + c.args + " -o chosen.csv");
        EXPECT_EQ(r.Exit, c.exit) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("(none)"), std::string::npos) << r.Out;
        for (const char* model : {"KC-3R-1000", "KC-4R-1000", "KC-6R-1000", "KC-4R-1600", "KC-8R-2500"})
            EXPECT_NE(r.Out.find(std::string(model) + "   "), std::string::npos) << model << "\n" << r.Out;
        const auto line = r.Out.substr(r.Out.find("KC-3R-1000   "));
        for (const std::string& part : c.inReasons)
            EXPECT_NE(line.substr(0, line.find('\n')).find(part), std::string::npos) << part << "\n" << line;
        // The CSV says the same: no coil meets it, each with its reason.
        const std::string csv = Slurp(Dir / "chosen.csv");
        EXPECT_EQ(csv.find(",yes,"), std::string::npos) << csv;
        EXPECT_NE(csv.find(c.inReasons.back()), std::string::npos) << csv;
    }
}

TEST(SolvePoint, WrittenLineIsAPlainRatingAtTheSolvedInput)
{
    TKoruCoil coil = CoKoruCoil::Create();
    coil.Set_DBi(30.0);
    coil.Set_WBi(21.0);
    coil.Set_te(6.0);
    struct TCase {
        int variable; // vf, te
        double low, high;
        int column;
        double target;
    } cases[] = {{0, 0.5, 5.0, rcQt, 50.0}, {0, 0.5, 5.0, rcQs, 28.0}, {3, -5.0, 15.0, rcQt, 40.0}, {3, 0.0, 15.0, rcDBo, 15.5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(ResultsColumns[static_cast<std::size_t>(c.column)].Name));
        if (c.variable != 0)
            coil.Set_Vfi(2.5);
        const TSolvedPoint p = SolvePoint(coil, {c.variable, c.low, c.high, c.column, c.target, nullptr});
        ASSERT_TRUE(p.Solved) << p.Failure;
        EXPECT_NEAR(p.Results.Values[static_cast<std::size_t>(c.column)], c.target, SolveTolerance(c.column));
        EXPECT_LE(p.EngineCalls, 12);
        // The same line from a plain rating at the solved input.
        const double x = p.Results.Values[static_cast<std::size_t>(ResultsInputColumns[static_cast<std::size_t>(c.variable)])];
        c.variable == 0 ? coil.Set_Vfi(x) : coil.Set_te(x);
        const TPointResults plain = CalculatePoint(coil);
        char a[MaxResultsLine], b[MaxResultsLine];
        EXPECT_EQ(std::string(a, FormatResultsLine(p.Results.Values, a)), std::string(b, FormatResultsLine(plain.Values, b)));
    }
}
