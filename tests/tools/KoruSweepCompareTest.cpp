// koru-sweep --compare as a user runs it on small hand-made files: what it finds, where it places
// it, the tolerances at their edges, files of different grids, failed points and bad input.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

const std::string Header = "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n";
const std::string P1 = "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, 10.000, 8.000, 14.00, 12.00\r\n";
const std::string P2 = "0.500, 0.410, 2.00, 30.00, 19.00, 5.00, 12.000, 9.000, 15.00, 12.50\r\n";
const std::string P3 = "0.600, 0.490, 3.00, 25.00, 19.00, 5.00, 20.000, 16.000, 16.00, 13.00\r\n";
const std::string P4 = "0.600, 0.490, 3.00, 30.00, 19.00, 5.00, 24.000, 18.000, 17.00, 13.50\r\n";
const std::string GridA = Header + P1 + P2 + P3 + P4;

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    return lines;
}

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
    const TResult r = Run("--compare a.csv b.csv -o d.csv");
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

} // namespace
