// koru-sweep --compare as a user runs it on small hand-made files: what it finds, where it places
// it, the tolerances at their edges, files of different grids, failed points and bad input; and
// --compare and --summary of files in other units.
#include "KoruSweepProcess.h"
#include "ResultsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Header = "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n";
const std::string P1 = "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, 10.000, 8.000, 14.00, 12.00\r\n";
const std::string P2 = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 12.000, 9.000, 15.00, 12.50\r\n";
const std::string P3 = "0.600, 0.490, 3.00, 25.00, 19.00, 5.00, 20.000, 16.000, 16.00, 13.00\r\n";
const std::string P4 = "0.600, 0.490, 3.00, 30.00, 19.00, 5.00, 24.000, 18.000, 17.00, 13.50\r\n";
const std::string GridA = Header + P1 + P2 + P3 + P4;

// The table's line for a column, by its name.
std::string RowOf(const std::string& out, const std::string& column)
{
    for (const std::string& line : LinesOf(out))
        if (line.starts_with(column + " "))
            return line;
    return {};
}

struct KoruSweepCompare : testing::Test {
    TTempDir Dir;
    TResult Run(const std::string& args) { return RunKoruSweep(Dir, "", args); }
};

TEST_F(KoruSweepCompare, IdenticalFilesHaveNoDifference)
{
    Spit(Dir / "a.csv", GridA);
    // The same points in another order, without the header, are the same results.
    Spit(Dir / "b.csv", P4 + P2 + P3 + P1);
    const TResult r = Run("--compare a.csv b.csv --file-units si -o d.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("4 shared\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("all 4 shared points within the tolerances"), std::string::npos) << r.Out;
    for (const char* column : {"ma", "Qai", "Qt", "Qs", "DBo", "WBo"})
        EXPECT_TRUE(RowOf(r.Out, column).ends_with(" 0  -")) << column << "\n" << r.Out;
    EXPECT_NE(RowOf(r.Out, "Qt").find("0.00000      0.00000      0.000      0.000        exact"), std::string::npos) << r.Out;
    const std::vector<std::string> csv = LinesOf(Slurp(Dir / "d.csv"));
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[0], "Vfi,DBi,WBi,te,dma,dQai,dQt,dQs,dDBo,dWBo,status");
    EXPECT_EQ(csv[1], "2.00,25.00,19.00,5.00,0.00000,0.00000,0.00000,0.00000,0.0000,0.0000,within");
}

// B: Qt at (3, 30) is 24.120 for 24.000 (+0.120, 0.5 % of A's value), DBo at (2, 25) is 14.10
// for 14.00 (+0.1). Over the four points: Qt's mean absolute difference 0.03, mean relative
// 0.125 %; DBo's 0.025 and 0.1/14/4 = 0.179 %.
TEST_F(KoruSweepCompare, ChangedValuesAreFoundAtTheirPointsAndMeasuredAgainstTolerances)
{
    Spit(Dir / "a.csv", GridA);
    Spit(Dir / "b.csv", Header + "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, 10.000, 8.000, 14.10, 12.00\r\n" + P2 + P3 +
                            "0.600, 0.490, 3.00, 30.00, 19.00, 5.00, 24.120, 18.000, 17.00, 13.50\r\n");
    const TResult plain = Run("--compare a.csv b.csv -o d.csv");
    EXPECT_EQ(plain.Exit, 1) << plain.Err;
    const std::string qt = RowOf(plain.Out, "Qt");
    EXPECT_NE(qt.find("0.12000      0.03000      0.500      0.125        exact        1  Vfi 3.00, DBi 30.00, WBi 19.00, te 5.00"),
              std::string::npos)
        << plain.Out;
    const std::string dbo = RowOf(plain.Out, "DBo");
    EXPECT_NE(dbo.find("0.1000       0.0250      0.714      0.179        exact        1  Vfi 2.00, DBi 25.00, WBi 19.00, te 5.00"),
              std::string::npos)
        << plain.Out;
    EXPECT_NE(RowOf(plain.Out, "Qs").find("0.00000"), std::string::npos) << plain.Out;
    EXPECT_NE(plain.Out.find("2 of 4 shared points outside the tolerances"), std::string::npos) << plain.Out;
    const std::vector<std::string> csv = LinesOf(Slurp(Dir / "d.csv"));
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[1], "2.00,25.00,19.00,5.00,0.00000,0.00000,0.00000,0.00000,0.1000,0.0000,outside");
    EXPECT_EQ(csv[2], "2.00,30.00,19.00,5.00,0.00000,0.00000,0.00000,0.00000,0.0000,0.0000,within");
    EXPECT_EQ(csv[4], "3.00,30.00,19.00,5.00,0.00000,0.00000,0.12000,0.00000,0.0000,0.0000,outside");

    // The edges: a limit equal to the difference is within, the next one down is not.
    struct Case {
        const char* Tol;
        int Exit;
        const char* Outside;
    } cases[] = {
        {"--tol Qt=0.5% --tol DBo=0.1", 0, "all 4 shared points within"},
        {"--tol Qt=0.12 --tol DBo=0.1", 0, "all 4 shared points within"},
        {"--tol Qt=0.49% --tol DBo=0.1", 1, "1 of 4 shared points outside"},
        {"--tol Qt=0.119 --tol DBo=0.1", 1, "1 of 4 shared points outside"},
        {"--tol Qt=0.5% --tol DBo=0.099", 1, "1 of 4 shared points outside"},
        {"--tol Qt=0.5% --tol DBo=0.72%", 0, "all 4 shared points within"},
        {"--tol Qt=0.5% --tol DBo=0.71%", 1, "1 of 4 shared points outside"},
        {"--tol Qt=1%", 1, "1 of 4 shared points outside"}, // DBo, without a tolerance, must match
    };
    for (const Case& c : cases) {
        const TResult r = Run(std::string("--compare a.csv b.csv ") + c.Tol);
        EXPECT_EQ(r.Exit, c.Exit) << c.Tol << "\n" << r.Out << r.Err;
        EXPECT_NE(r.Out.find(c.Outside), std::string::npos) << c.Tol << "\n" << r.Out;
    }
}

TEST_F(KoruSweepCompare, FilesOfDifferentGridsAreComparedOnTheirSharedPoints)
{
    Spit(Dir / "a.csv", GridA);
    // Vfi 2 and 4: shares (2, 25) and (2, 30); (3, *) only in A, (4, 25) only in B.
    Spit(Dir / "b.csv", Header + P1 + "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 12.300, 9.000, 15.00, 12.50\r\n" +
                            "0.700, 0.570, 4.00, 25.00, 19.00, 5.00, 28.000, 22.000, 17.00, 13.00\r\n");
    const TResult r = Run("--compare a.csv b.csv --tol Qt=3% -o d.csv");
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("A a.csv: 4 points; B b.csv: 3 points; 2 shared (2 only in A and 1 only in B left out)"),
              std::string::npos)
        << r.Out;
    // 0.3 on 12 is 2.5 %; the mean over the two shared points only.
    EXPECT_NE(RowOf(r.Out, "Qt").find("0.30000      0.15000      2.500      1.250"), std::string::npos) << r.Out;
    EXPECT_EQ(LinesOf(Slurp(Dir / "d.csv")).size(), 3u);

    // No point in common is nothing compared: bad input, not a pass.
    Spit(Dir / "c.csv", Header + "0.700, 0.570, 4.00, 25.00, 19.00, 5.00, 28.000, 22.000, 17.00, 13.00\r\n");
    const TResult none = Run("--compare a.csv c.csv");
    EXPECT_EQ(none.Exit, 2);
    EXPECT_NE(none.Err.find("no point in common"), std::string::npos) << none.Err;
}

TEST_F(KoruSweepCompare, FailedPointsAreCountedAndLeftOutOfTheFigures)
{
    const std::string failed2 = "0.000, 0.410, 2.00, 30.00, 19.00, 5.00, 0.000, 0.000, 15.00, 12.50\r\n";
    Spit(Dir / "a.csv", GridA);
    Spit(Dir / "b.csv", Header + P1 + failed2 + P3 + P4);
    const TResult r = Run("--compare a.csv b.csv -o d.csv");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Out.find("0 in A only, 1 in B only, 0 in both"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("over 3 points rated in both"), std::string::npos) << r.Out;
    // Qt's 12 against 0 would be the largest difference; a failed point is not averaged in.
    EXPECT_NE(RowOf(r.Out, "Qt").find("0.00000      0.00000"), std::string::npos) << r.Out;
    EXPECT_EQ(LinesOf(Slurp(Dir / "d.csv"))[2], "2.00,30.00,19.00,5.00,,,,,,,failed in B");

    // The same point failed on both sides is no change.
    Spit(Dir / "c.csv", Header + P1 + failed2 + P3 + P4);
    const TResult both = Run("--compare b.csv c.csv");
    EXPECT_EQ(both.Exit, 0) << both.Out;
    EXPECT_NE(both.Out.find("0 in A only, 0 in B only, 1 in both"), std::string::npos) << both.Out;
}

TEST_F(KoruSweepCompare, BadInputExitsTwoAndWritesNothing)
{
    Spit(Dir / "a.csv", GridA);
    Spit(Dir / "notes.txt", "these are notes\r\nnot results\r\n");
    struct Case {
        const char* Args;
        const char* Message;
    } cases[] = {
        {"--compare a.csv nowhere.csv", "nowhere.csv"},
        {"--compare notes.txt a.csv", "holds no results lines"},
        {"--compare a.csv", "needs two results files"},
        {"--compare a.csv a.csv --tol Qx=1", "unknown column \"Qx\""},
        {"--compare a.csv a.csv --tol Vfi=1", "is an input"},
        {"--compare a.csv a.csv --tol Qt=abc", "is not a number"},
        {"--compare a.csv a.csv --tol Qt=-1%", "is not a number of 0 or more"},
        {"--compare a.csv a.csv --tol Qt", "expected COLUMN=LIMIT"},
        {"--compare a.csv a.csv --tol Qt=1 --tol Qt=2", "Qt given twice"},
        {"--tol Qt=1%", "--tol goes with --compare"},
        {"--compare a.csv a.csv --vary vf=2:5:4", "goes without --vary"},
    };
    for (const Case& c : cases) {
        const TResult r = Run(std::string(c.Args) + " -o d.csv");
        EXPECT_EQ(r.Exit, 2) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "d.csv")) << c.Args;
    }
    // The differences never go over a file compared.
    const TResult over = Run("--compare a.csv a.csv -o ./a.csv");
    EXPECT_EQ(over.Exit, 2);
    EXPECT_NE(over.Err.find("is one of the files compared"), std::string::npos) << over.Err;
    EXPECT_EQ(Slurp(Dir / "a.csv"), GridA);
}

// Values near the ends of the double range. B's Qt of 1e308 at (2, 25) against A's 10 is a finite
// difference of 1e308 - 10 = 1.0000e+308, a mean of 2.5000e+307 over the four points, and 10^309 %
// of A's value, beyond a double; -1e308 against 1e308 is a difference beyond a double itself.
// Either is shown as such, and every figure stays in its column.
TEST_F(KoruSweepCompare, DifferencesNearTheEndsOfTheDoubleRangeKeepTheTable)
{
    const std::string huge = "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, 1e308, 8.000, 14.00, 12.00\r\n";
    const std::string low = "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, -1e308, 8.000, 14.00, 12.00\r\n";
    Spit(Dir / "a.csv", GridA);
    Spit(Dir / "huge.csv", Header + huge + P2 + P3 + P4);
    Spit(Dir / "low.csv", Header + low + P2 + P3 + P4);
    struct Case {
        const char* Args;
        const char* MaxAbs;
        const char* MeanAbs;
        const char* Csv; // dQt at (2, 25)
    } cases[] = {
        {"--compare a.csv huge.csv", "1.0000e+308", "2.5000e+307", "10000000000000000109790636294404554174"},
        {"--compare huge.csv low.csv", "overflow", "overflow", "overflow"},
    };
    for (const Case& c : cases) {
        const TResult r = Run(std::string(c.Args) + " -o d.csv");
        EXPECT_EQ(r.Exit, 1) << c.Args << ": " << r.Err;
        const std::vector<std::string> lines = LinesOf(r.Out);
        const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("column"); });
        ASSERT_NE(heading, lines.end()) << r.Out;
        const std::string qt = RowOf(r.Out, "Qt");
        EXPECT_EQ(qt.find(std::string(c.MaxAbs) + " "), heading->find("max abs") + 7 - std::string(c.MaxAbs).size()) << qt;
        EXPECT_EQ(qt.find(std::string(c.MeanAbs) + " ", heading->find("max abs") + 7),
                  heading->find("mean abs") + 8 - std::string(c.MeanAbs).size()) << qt;
        EXPECT_NE(qt.find(" overflow   overflow "), std::string::npos) << qt;
        EXPECT_EQ(qt.find("Vfi 2.00, DBi 25.00"), heading->find("largest at")) << r.Out;
        EXPECT_EQ(qt.find("nan"), std::string::npos) << qt;
        EXPECT_TRUE(RowOf(r.Out, "Qs").ends_with(" 0  -")) << r.Out;
        const std::vector<std::string> csv = LinesOf(Slurp(Dir / "d.csv"));
        ASSERT_EQ(csv.size(), 5u) << c.Args;
        EXPECT_TRUE(csv[1].starts_with("2.00,25.00,19.00,5.00,0.00000,0.00000," + std::string(c.Csv))) << csv[1];
        EXPECT_TRUE(csv[1].ends_with(",0.00000,0.0000,0.0000,outside")) << csv[1];
    }
}

// A regression check must not pass a broken run: B files that are not all results lines, or that
// rate a point twice, are refused with the file and the line; a header is read by its names.
TEST_F(KoruSweepCompare, BrokenFilesAreRefusedAndHeadersReadByName)
{
    Spit(Dir / "a.csv", GridA);
    const std::string p2nan = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, nan, 9.000, 15.00, 12.50\r\n";
    const std::string p2inf = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, inf, 9.000, 15.00, 12.50\r\n";
    const std::string p2junk = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 12.0x0, 9.000, 15.00, 12.50\r\n";
    const std::string p2short = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 12.000, 9.000, 15.00\r\n";
    // P2 again with Qt 5 kW higher.
    const std::string p2again = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 17.000, 9.000, 15.00, 12.50\r\n";
    // GridA's columns by name in another order: te and Vfi swapped, Qs before Qt.
    auto shuffled = [](const std::string& line) {
        std::vector<std::string> f;
        std::stringstream in(line.substr(0, line.size() - 2));
        for (std::string cell; std::getline(in, cell, ',');)
            f.push_back(cell.starts_with(' ') ? cell.substr(1) : cell);
        return f[5] + ", " + f[0] + ", " + f[1] + ", " + f[3] + ", " + f[4] + ", " + f[2] + ", " + f[7] + ", " + f[6] + ", " + f[8] +
               ", " + f[9] + "\r\n";
    };
    const std::string shuffledHeader = "te, ma, Qai, DBi, WBi, Vfi, Qs, Qt, DBo, WBo\r\n";
    struct Case {
        const char* Name;
        std::string B;
        int Exit;
        const char* Message; // on standard error for exit 2, standard output otherwise
    } cases[] = {
        {"nan", Header + P1 + p2nan + P3 + P4, 2, "B b.csv, line 3: not a results line"},
        {"inf", Header + P1 + P2 + p2inf + P4, 2, "B b.csv, line 4: not a results line"},
        {"garbage", Header + P1 + p2junk + P3 + P4, 2, "B b.csv, line 3: not a results line"},
        {"short line", Header + P1 + P2 + P3 + P4 + p2short, 2, "B b.csv, line 6: not a results line"},
        {"text at the end", Header + P1 + P2 + P3 + P4 + "end of run\r\n", 2, "line 6: not a results line (ten finite numbers): \"end of run\""},
        {"a repeated point", Header + P1 + P2 + P3 + P4 + p2again, 2, "B b.csv: lines 3 and 6 are the same point"},
        {"a repeated point, no header", P2 + P1 + p2again, 2, "B b.csv: lines 1 and 3 are the same point"},
        {"unknown column", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qx, DBo, WBo\r\n" + P1 + P2 + P3 + P4, 2, "names a column \"Qx\""},
        {"a column twice", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qt, DBo, WBo\r\n" + P1 + P2 + P3 + P4, 2, "names Qt twice"},
        {"a column missing", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo\r\n" + P1 + P2 + P3 + P4, 2, "lacks the column WBo"},
        {"shuffled header", shuffledHeader + shuffled(P1) + shuffled(P2) + shuffled(P3) + shuffled(P4), 0,
         "all 4 shared points within the tolerances"},
        {"shuffled header, one change", shuffledHeader + shuffled(P1) + shuffled(p2again) + shuffled(P3) + shuffled(P4), 1,
         "1 of 4 shared points outside the tolerances"},
    };
    for (const Case& c : cases) {
        Spit(Dir / "b.csv", c.B);
        std::filesystem::remove(Dir / "d.csv");
        const TResult r = Run("--compare a.csv b.csv -o d.csv");
        EXPECT_EQ(r.Exit, c.Exit) << c.Name << "\n" << r.Out << r.Err;
        EXPECT_NE((c.Exit == 2 ? r.Err : r.Out).find(c.Message), std::string::npos) << c.Name << "\n" << r.Out << r.Err;
        EXPECT_EQ(std::filesystem::exists(Dir / "d.csv"), c.Exit != 2) << c.Name;
        // The same refusal with the broken file as A.
        if (c.Exit == 2) {
            const TResult swapped = Run("--compare b.csv a.csv");
            EXPECT_EQ(swapped.Exit, 2) << c.Name;
            const std::string asA = std::string(c.Message).starts_with("B ") ? "A" + std::string(c.Message).substr(1) : c.Message;
            EXPECT_NE(swapped.Err.find(asA), std::string::npos) << c.Name << "\n" << swapped.Err;
        }
    }
    // The shuffled file's change is placed at its point, in the usual column order.
    Spit(Dir / "b.csv", shuffledHeader + shuffled(P1) + shuffled(p2again) + shuffled(P3) + shuffled(P4));
    Run("--compare a.csv b.csv -o d.csv");
    EXPECT_EQ(LinesOf(Slurp(Dir / "d.csv"))[2], "2.00,30.00,19.00,5.00,0.00000,0.00000,5.00000,0.00000,0.0000,0.0000,outside");
    // --summary reads it by name too: Vfi 2 and 3, never te's 5 as a velocity.
    const TResult summary = Run("--summary b.csv -o s.csv");
    ASSERT_EQ(summary.Exit, 0) << summary.Err;
    EXPECT_EQ(LinesOf(Slurp(Dir / "s.csv"))[3].substr(0, 23), "Vfi,m/s,2.00,2.5000,3.0") << Slurp(Dir / "s.csv");
    Spit(Dir / "x.csv", "ma, Qai, Vfi, DBi, WBi, te, Qt, Qx, DBo, WBo\r\n" + P1);
    EXPECT_EQ(Run("--summary x.csv").Exit, 2);
}

// The points of GridA as numbers, for the same results in other units.
using TSiPoint = std::array<double, 10>;
const std::array<TSiPoint, 4> SiPoints{{
    {0.5, 0.41, 2, 25, 19, 5, 10, 8, 14, 12},
    {0.5, 0.41, 2, 30, 19, 5, 12, 9, 15, 12.5},
    {0.6, 0.49, 3, 25, 19, 5, 20, 16, 16, 13},
    {0.6, 0.49, 3, 30, 19, 5, 24, 18, 17, 13.5},
}};

const std::string IpHeader =
    "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], DBo [\u00B0F], WBo [\u00B0F]\r\n";

// A point's line in inch-pound units by the published factors, at the decimals an IP file has.
std::string IpLine(const TSiPoint& si)
{
    constexpr double LbPerHr = 7936.641, Cfm = 2118.88, Fpm = 196.8504, MBh = 3.412142;
    auto degF = [](double c) { return c * 1.8 + 32; };
    char line[256];
    std::snprintf(line, sizeof line, "%.0f, %.2f, %.1f, %.2f, %.2f, %.2f, %.3f, %.3f, %.2f, %.2f\r\n", si[0] * LbPerHr,
                  si[1] * Cfm, si[2] * Fpm, degF(si[3]), degF(si[4]), degF(si[5]), si[6] * MBh, si[7] * MBh, degF(si[8]),
                  degF(si[9]));
    return line;
}

// Tolerances as wide as the IP file's last digits (0.5 lb/hr, 0.005 cfm, 0.0005 MBh), in each
// reporting unit; the temperatures convert exactly at these values.
const std::string SiRounding = " --tol ma=0.0001 --tol Qai=0.00001 --tol Qt=0.0002 --tol Qs=0.0002 --tol DBo=0.001 --tol WBo=0.001";
const std::string IpRounding = " --tol ma=0.5 --tol Qai=0.01 --tol Qt=0.0006 --tol Qs=0.0006 --tol DBo=0.001 --tol WBo=0.001";

TEST_F(KoruSweepCompare, TheSameResultsInSiAndIpCompareEqualWithinTheirRounding)
{
    Spit(Dir / "a.csv", GridA);
    // In another order, so that pairing is by the inputs: 393.7 fpm with 2.00 m/s, 77.00 °F with 25.00 °C.
    Spit(Dir / "ip.csv", IpHeader + IpLine(SiPoints[3]) + IpLine(SiPoints[1]) + IpLine(SiPoints[2]) + IpLine(SiPoints[0]));
    const std::string siNames = "Vfi,DBi,WBi,te,dma,dQai,dQt,dQs,dDBo,dWBo,status";
    const std::string ipNames = "Vfi [fpm],DBi [\u00B0F],WBi [\u00B0F],te [\u00B0F],dma [lb/hr],dQai [cfm],dQt [MBh],dQs [MBh],"
                                "dDBo [\u00B0F],dWBo [\u00B0F],status";
    const std::string namedSi = "Vfi [m/s],DBi [\u00B0C],WBi [\u00B0C],te [\u00B0C],dma [kg/s],dQai [m\u00B3/s],dQt [kW],dQs [kW],"
                                "dDBo [\u00B0C],dWBo [\u00B0C],status";
    struct Case {
        std::string Args;
        int Exit;
        std::string QtUnit, CsvNames, FirstPoint;
    } cases[] = {
        // Without unit options, in A's units.
        {"a.csv ip.csv" + SiRounding, 0, "Qt     kW ", siNames, "2.00,25.00,19.00,5.00,"},
        {"ip.csv a.csv" + IpRounding, 0, "Qt     MBh ", ipNames, "590.6,86.00,66.20,41.00,"},
        {"a.csv ip.csv --units ip" + IpRounding, 0, "Qt     MBh ", ipNames, "393.7,77.00,66.20,41.00,"},
        {"ip.csv a.csv --units si" + SiRounding, 0, "Qt     kW ", namedSi, "3.00,30.00,19.00,5.00,"},
        // The rounding is there to see: exact matching finds it.
        {"a.csv ip.csv", 1, "Qt     kW ", siNames, "2.00,25.00,19.00,5.00,"},
    };
    for (const Case& c : cases) {
        const TResult r = Run("--compare " + c.Args + " -o d.csv");
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Out << r.Err;
        EXPECT_NE(r.Out.find("4 shared\n"), std::string::npos) << c.Args << "\n" << r.Out;
        EXPECT_TRUE(RowOf(r.Out, "Qt").starts_with(c.QtUnit)) << c.Args << "\n" << r.Out;
        const std::vector<std::string> csv = LinesOf(Slurp(Dir / "d.csv"));
        ASSERT_EQ(csv.size(), 5u) << c.Args;
        EXPECT_EQ(csv[0], c.CsvNames) << c.Args;
        EXPECT_TRUE(csv[1].starts_with(c.FirstPoint)) << c.Args << ": " << csv[1];
    }
}

// The IP file with DBo at (3 m/s, 30 °C) 1 K higher, 64.40 °F for 62.60 °F, and Qt at (2 m/s,
// 25 °C) 0.5 % higher. A difference of temperatures is 1 K or 1.8 °F, never 33.8.
TEST_F(KoruSweepCompare, AChangeInAnIpFileIsPlacedAtItsPointInTheReportingUnits)
{
    Spit(Dir / "a.csv", GridA);
    TSiPoint qtUp = SiPoints[0], dboUp = SiPoints[3];
    qtUp[6] *= 1.005;
    dboUp[8] += 1;
    Spit(Dir / "ip.csv", IpHeader + IpLine(qtUp) + IpLine(SiPoints[1]) + IpLine(SiPoints[2]) + IpLine(dboUp));
    const std::string others = " --tol ma=0.02% --tol Qai=0.01% --tol Qs=0.01% --tol WBo=0.001";
    const std::string siAt = "Vfi 3.00, DBi 30.00, WBi 19.00, te 5.00", ipAt = "Vfi 590.6, DBi 86.00, WBi 66.20, te 41.00";
    struct Case {
        std::string Args;
        int Exit;
        std::string Dbo;
    } cases[] = {
        // A limit is in the column's reporting unit; a percentage is the same in any.
        {"--tol Qt=0.51% --tol DBo=1.01", 0, "DBo    \u00B0C           1.0000       0.2500"},
        {"--tol Qt=0.51% --tol DBo=1.01 --units ip", 1, "DBo    \u00B0F           1.8000       0.4500"},
        {"--tol Qt=0.51% --tol DBo=1.81 --units ip", 0, "DBo    \u00B0F           1.8000       0.4500"},
        {"--tol Qt=0.51% --tol DBo=1.81 --unit DBo=degF", 0, "DBo    \u00B0F           1.8000       0.4500"},
        {"--tol Qt=0.49% --tol DBo=1.01", 1, "DBo    \u00B0C           1.0000"},
        {"--tol Qt=0.49% --tol DBo=1.81 --units ip", 1, "DBo    \u00B0F           1.8000"},
    };
    for (const Case& c : cases) {
        const TResult r = Run("--compare a.csv ip.csv -o d.csv " + c.Args + others);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Out << r.Err;
        const std::string dbo = RowOf(r.Out, "DBo");
        EXPECT_TRUE(dbo.starts_with(c.Dbo)) << c.Args << "\n" << r.Out;
        // The point in the units of the inputs: all SI unless --units ip.
        const bool ipInputs = c.Args.find("--units ip") != std::string::npos;
        EXPECT_TRUE(dbo.ends_with(ipInputs ? ipAt : siAt)) << c.Args << "\n" << r.Out;
        EXPECT_TRUE(RowOf(r.Out, "Qt").ends_with(ipInputs ? "Vfi 393.7, DBi 77.00, WBi 66.20, te 41.00"
                                                          : "Vfi 2.00, DBi 25.00, WBi 19.00, te 5.00"))
            << c.Args << "\n" << r.Out;
    }
    const TResult ip = Run("--compare a.csv ip.csv --units ip -o d.csv");
    const std::vector<std::string> csv = LinesOf(Slurp(Dir / "d.csv"));
    ASSERT_EQ(csv.size(), 5u) << ip.Err;
    EXPECT_TRUE(csv[4].starts_with("590.6,86.00,66.20,41.00,")) << csv[4];
    EXPECT_TRUE(csv[4].ends_with(",1.8000,0.0000,outside")) << csv[4];
}

// A sweep set in °F: te 42 °F is 5.5556 °C, written 5.56 in SI, which is 42.008 °F. Rounded to
// the finer file's digits the two never meet; in the coarser file's they do, whatever the report's units.
TEST_F(KoruSweepCompare, InputsPairAtTheCoarserFilesDigits)
{
    TSiPoint point = SiPoints[0];
    point[5] = (42 - 32) / 1.8;
    char te[16];
    std::snprintf(te, sizeof te, "%.2f", point[5]);
    ASSERT_EQ(std::string(te), "5.56");
    Spit(Dir / "si.csv", Header + "0.500, 0.410, 2.00, 25.00, 19.00, 5.56, 10.000, 8.000, 14.00, 12.00\r\n");
    Spit(Dir / "ip.csv", IpHeader + IpLine(point));
    for (const char* args : {"si.csv ip.csv", "ip.csv si.csv", "si.csv ip.csv --units ip", "ip.csv si.csv --units si"}) {
        const TResult r = Run(std::string("--compare ") + args);
        EXPECT_NE(r.Out.find("1 points; 1 shared\n"), std::string::npos) << args << "\n" << r.Out << r.Err;
    }
}

std::vector<std::string> CellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    return cells;
}

TEST_F(KoruSweepCompare, SummaryIsInTheFileUnitsOrThoseAsked)
{
    Spit(Dir / "si.csv", GridA);
    Spit(Dir / "ip.csv", IpHeader + IpLine(SiPoints[0]) + IpLine(SiPoints[1]) + IpLine(SiPoints[2]) + IpLine(SiPoints[3]));

    // The IP file's own figures: Qt 34.121, 40.946, 68.243, 81.891 MBh; DBo 57.20 to 62.60 °F.
    ASSERT_EQ(Run("--summary ip.csv -o ip-summary.csv").Exit, 0);
    const std::vector<std::string> ip = LinesOf(Slurp(Dir / "ip-summary.csv"));
    ASSERT_EQ(ip.size(), 11u);
    EXPECT_TRUE(ip[1].starts_with("ma,lb/hr,3968,4365.00,4762,")) << ip[1];
    EXPECT_TRUE(ip[3].starts_with("Vfi,fpm,393.7,492.150,590.6,")) << ip[3];
    EXPECT_TRUE(ip[7].starts_with("Qt,MBh,34.121,56.30025,81.891,")) << ip[7];
    EXPECT_TRUE(ip[9].starts_with("DBo,\u00B0F,57.20,59.9000,62.60,")) << ip[9];
    const TResult table = Run("--summary ip.csv");
    EXPECT_NE(RowOf(table.Out, "Qt").find("MBh"), std::string::npos) << table.Out;

    // The SI file in IP: means of 0.55 kg/s, 2.5 m/s, 16.5 kW and 15.5 °C by the published factors.
    ASSERT_EQ(Run("--summary si.csv --units ip -o converted.csv").Exit, 0);
    const std::vector<std::string> converted = LinesOf(Slurp(Dir / "converted.csv"));
    ASSERT_EQ(converted.size(), 11u);
    struct Case {
        std::size_t Row;
        const char* Unit;
        double Min, Mean, Max, Within;
    } cases[] = {
        {1, "lb/hr", 3968, 0.55 * 7936.641, 4762, 0.01},
        {3, "fpm", 393.7, 2.5 * 196.8504, 590.6, 0.001},
        {7, "MBh", 34.121, 16.5 * 3.412142, 81.891, 0.0001},
        {9, "\u00B0F", 57.2, 15.5 * 1.8 + 32, 62.6, 1e-9},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> cells = CellsOf(converted[c.Row]);
        ASSERT_GE(cells.size(), 5u) << converted[c.Row];
        EXPECT_EQ(cells[1], c.Unit);
        EXPECT_NEAR(std::stod(cells[2]), c.Min, 1e-9) << converted[c.Row];
        EXPECT_NEAR(std::stod(cells[3]), c.Mean, c.Within) << converted[c.Row];
        EXPECT_NEAR(std::stod(cells[4]), c.Max, 1e-9) << converted[c.Row];
    }
    // Correlations do not depend on the units.
    ASSERT_EQ(Run("--summary si.csv -o si-summary.csv").Exit, 0);
    const std::vector<std::string> si = LinesOf(Slurp(Dir / "si-summary.csv"));
    ASSERT_EQ(si.size(), 11u);
    EXPECT_EQ(si[0], converted[0]);
    for (std::size_t row = 1; row < si.size(); ++row) {
        const std::vector<std::string> a = CellsOf(si[row]), b = CellsOf(converted[row]);
        EXPECT_EQ(std::vector(a.begin() + 5, a.end()), std::vector(b.begin() + 5, b.end())) << si[row] << "\n" << converted[row];
    }
}

// A shard written without its header does not say its units: the IP file's lines alone are read
// as IP only when --file-units says so (Vfi 393.7 to 590.6 fpm, as with the header), else refused.
TEST_F(KoruSweepCompare, AHeaderlessFileTakesItsUnitsFromFileUnits)
{
    const std::string lines = IpLine(SiPoints[0]) + IpLine(SiPoints[1]) + IpLine(SiPoints[2]) + IpLine(SiPoints[3]);
    Spit(Dir / "ip.csv", IpHeader + lines);
    Spit(Dir / "shard.csv", lines);
    struct Case {
        const char* Args;
        int Exit;
        const char* Find; // in the CSV written, or in standard error
    } cases[] = {
        {"--summary shard.csv", 2, "no header line to name its units"},
        {"--summary shard.csv --file-units ip", 0, "Vfi,fpm,393.7,492.150,590.6,"},
        {"--summary shard.csv --file-units si", 0, "Vfi,m/s,393.70,492.1500,590.60,"},
        {"--compare ip.csv shard.csv", 2, "B shard.csv has no header line"},
        {"--compare shard.csv ip.csv", 2, "A shard.csv has no header line"},
        {"--compare ip.csv shard.csv --file-units ip", 0, "393.7,77.00,66.20,41.00,0.00,0.0000,0.00000,0.00000,0.0000,0.0000,within"},
        {"--file-units ip", 2, "--file-units goes with --summary or --compare"},
        {"--summary shard.csv --file-units metric", 2, "--file-units"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Dir / "out.csv");
        const TResult r = Run(std::string(c.Args) + " -o out.csv");
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << ": " << r.Err;
        const std::string where = c.Exit == 0 ? Slurp(Dir / "out.csv") : r.Err;
        EXPECT_NE(where.find(c.Find), std::string::npos) << c.Args << ": " << where;
        if (c.Exit != 0) {
            EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv")) << c.Args;
        }
    }
}

// A header naming a unit the program does not know would leave the numbers to be read as SI.
TEST_F(KoruSweepCompare, AHeaderOfUnknownUnitsIsRefused)
{
    Spit(Dir / "a.csv", GridA);
    std::string header = IpHeader;
    header.replace(header.find("lb/hr"), 5, "stone/hr");
    Spit(Dir / "odd.csv", header + IpLine(SiPoints[0]));
    for (const char* args : {"--compare a.csv odd.csv -o d.csv", "--compare odd.csv a.csv -o d.csv", "--summary odd.csv -o d.csv"}) {
        const TResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args;
        EXPECT_NE(r.Err.find("must name a unit of every column"), std::string::npos) << args << ": " << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "d.csv")) << args;
    }
}

} // namespace
