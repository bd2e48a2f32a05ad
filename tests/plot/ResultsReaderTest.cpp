/*
 * Checks how result lines become rows of ten numbers, what is counted about lines that do not, and
 * when a file is refused. TResultsReader is driven in a fixed order: a row callback at
 * construction, Feed for each piece of text, then Finish, and only then Stats, because the last
 * line may lack its line end. A damaged data line is skipped and counted, while an unknown unit in
 * the header or an unreadable path makes LoadResultsTable throw EResultsReadError. The tests that
 * need files write them into a TTempDir of their own.
 */
#include "plot/ResultsReader.h"

#include "ResultsFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::string_literals;

namespace {

// Third is compared only where Parses is true, so the refused cases carry a 0 that nothing reads.
struct TLineCase {
    const char* Line;
    bool Parses;
    double Third; // column 3 when it parses
};

TEST(ResultsReader, ParsesOnlyLinesOfTenFiniteNumbers)
{
    const TLineCase cases[] = {
        {"0.500, 0.410, 2.00, 27.00, 19.00, 6.00, 12.500, 9.250, 14.10, 13.20", true, 2.0},
        {"0.5,0.41,2.5,27,19,6,12.5,9.25,14.1,13.2\r", true, 2.5},
        {"  -1e-3 ,\t+2, 3.25, 4, 5, 6, 7, 8, 9, 10  ", true, 3.25},
        // Written where the decimal separator is a comma.
        {"0,500, 0,410, 2,75, 27,00, 19,00, 6,00, 12,500, 9,250, 14,10, 13,20", true, 2.75},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9", false, 0},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", false, 0},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9,", false, 0},
        {"1, 2, , 4, 5, 6, 7, 8, 9, 10", false, 0},
        {"1, 2, 3x, 4, 5, 6, 7, 8, 9, 10", false, 0},
        {"1, 2, nan, 4, 5, 6, 7, 8, 9, 10", false, 0},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9, -inf", false, 0},
        {"1, 2, 1e999, 4, 5, 6, 7, 8, 9, 10", false, 0},
        {"1; 2; 3; 4; 5; 6; 7; 8; 9; 10", false, 0},
        {"ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo", false, 0},
        {"", false, 0},
    };
    for (const TLineCase& c : cases) {
        TResultsRow row{};
        EXPECT_EQ(ParseResultsLine(c.Line, row), c.Parses) << c.Line;
        if (c.Parses) {
            EXPECT_DOUBLE_EQ(row[2], c.Third) << c.Line;
        }
    }
}

TEST(ResultsReader, RecognisesTheHeaderWithAnySpacing)
{
    EXPECT_TRUE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo"));
    EXPECT_TRUE(IsResultsHeader("ma,Qai,Vfi,DBi,WBi,te,Qt,Qs,DBo,WBo\r"));
    EXPECT_FALSE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo"));
    EXPECT_FALSE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qs, Qt, DBo, WBo"));
}

// A half-written last line, garbage, a stray header and blank lines: the good lines all come
// through, the bad ones are counted with the first one's number, whatever the chunk size.
TEST(ResultsReader, SkipsAndCountsDamagedLinesInAnyChunking)
{
    const std::string text = "\xEF\xBB\xBF"
                             "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                             "1, 2, 3, 4, 5, 6, 7, 8, 9, 10\r\n"
                             "\r\n"
                             "garbage \x01\x00\xFF here\r\n"
                             "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                             "11, 12, 13, 14, 15, 16, 17, 18, 19, 20\n"
                             "21, 22, 23, 24, 2"s;
    for (std::size_t chunk : {text.size(), std::size_t(1), std::size_t(7)}) {
        std::vector<TResultsRow> rows;
        TResultsReader reader([&rows](const TResultsRow& row) { rows.push_back(row); });
        for (std::size_t at = 0; at < text.size(); at += chunk)
            reader.Feed(std::string_view(text).substr(at, chunk));
        reader.Finish();
        const TResultsReadStats& stats = reader.Stats();
        SCOPED_TRACE(chunk);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0], 1);
        EXPECT_EQ(rows[1][9], 20);
        EXPECT_TRUE(stats.HeaderSeen);
        EXPECT_EQ(stats.Lines, 7);
        EXPECT_EQ(stats.Rows, 2);
        EXPECT_EQ(stats.Skipped, 3);
        EXPECT_EQ(stats.FirstSkippedLine, 4);
    }
}

TEST(ResultsReader, SkipsAnOverlongLineWithoutHoldingIt)
{
    const std::string good = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10\r\n";
    const std::string huge(3 * TResultsReader::MaxLineLength, '7');
    int rows = 0;
    TResultsReader reader([&rows](const TResultsRow&) { ++rows; });
    reader.Feed(good);
    for (std::size_t at = 0; at < huge.size(); at += 1000)
        reader.Feed(std::string_view(huge).substr(at, 1000));
    reader.Feed("\r\n" + good + huge); // and one more at the very end, without a line end
    reader.Finish();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(reader.Stats().Skipped, 2);
    EXPECT_EQ(reader.Stats().FirstSkippedLine, 2);
    EXPECT_EQ(reader.Stats().Lines, 4);
}

TEST(ResultsReader, ReadsAFileAsTheSweepWritesIt)
{
    TTempDir dir;
    // The last axis varies fastest: with five DBi values, row 6 = 1 * 5 + 1 holds the second Vfi,
    // 3, and the second DBi, 27.5.
    const auto rows = FixtureRows({{rcVfi, {2, 3, 4, 5}}, {rcDBi, {25, 27.5, 30, 32.5, 35}}});
    WriteText(dir / "two.csv", FixtureText(rows));
    const TResultsTable table = LoadResultsTable(dir / "two.csv");
    ASSERT_EQ(table.Rows.size(), 20u);
    EXPECT_EQ(table.Stats.Skipped, 0);
    EXPECT_TRUE(table.Stats.HeaderSeen);
    EXPECT_DOUBLE_EQ(table.Rows[6][rcDBi], 27.5);
    EXPECT_DOUBLE_EQ(table.Rows[6][rcVfi], 3.0);
    EXPECT_NEAR(table.Rows[6][rcQt], rows[6][rcQt], 0.0005); // written with three decimals
}

// A header that names the units reads as those units; one that names units the program does not
// know refuses the file, whose numbers would otherwise be taken as the engine's.
TEST(ResultsReader, ReadsTheUnitsTheHeaderNamesAndRefusesUnknownOnes)
{
    TTempDir dir;
    const std::string ip = "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], "
                           "DBo [\u00B0F], WBo [\u00B0F]";
    // The leading line end closes the header, so a text built without this string is the header
    // left open.
    const std::string line = "\r\n18458, 4237.76, 393.7, 77.00, 66.20, 41.00, 147.674, 91.992, 56.58, 54.46\r\n";
    WriteText(dir / "ip.csv", ip + line);
    const TResultsTable table = LoadResultsTable(dir / "ip.csv");
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_TRUE(table.Stats.HeaderSeen);
    EXPECT_EQ(table.Stats.Units, TResultsUnits::Ip());
    // Loading does not convert: in degrees Celsius this value would be 25.0.
    EXPECT_DOUBLE_EQ(table.Rows[0][rcDBi], 77.0); // as written

    // An unknown unit, a column without one, and a header alone without its line end.
    for (const std::string& text : {"ma [stone/hr]" + ip.substr(ip.find(',')) + line,
                                    "ma, Qai" + ip.substr(ip.find(", Vfi")) + line, "ma [stone/hr]" + ip.substr(ip.find(','))}) {
        WriteText(dir / "unknown.csv", text);
        try {
            LoadResultsTable(dir / "unknown.csv");
            ADD_FAILURE() << "read: " << text;
        } catch (const EResultsReadError& e) {
            EXPECT_NE(std::string(e.what()).find("must name a unit of every column"), std::string::npos) << e.what();
        }
    }
}

TEST(ResultsReader, FilesThatCannotBeReadRaiseWithTheirName)
{
    TTempDir dir;
    // The second path is a directory, which some platforms let a program open, so that only the
    // reading fails.
    for (const std::string& path : {dir / "missing.csv", dir.Path().string()}) {
        try {
            LoadResultsTable(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const EResultsReadError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
