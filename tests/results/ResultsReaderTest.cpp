/*
 * Checks the reading of results at four levels: a single line, text pushed into TResultsReader in
 * pieces, a whole file through LoadResultsTable, and a text cut into blocks for several workers by
 * TResultsBlockReader. The line parser is held to std::from_chars bit for bit. The push reader is
 * then the reference for the block reader: SerialRead and BlockRead bring both into a TRead, and
 * the last test compares these over many texts, worker counts and block sizes. With either reader
 * the statistics are taken only at the end, after Finish or once Next has returned false.
 */
#include "results/ResultsReader.h"

#include "../plot/ResultsFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// One line and what ParseResultsLine must make of it. Third has no meaning where Parses is false.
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
        // A fresh zeroed row for each case keeps a value parsed earlier from passing as this
        // one's.
        TResultsRow row{};
        EXPECT_EQ(ParseResultsLine(c.Line, row), c.Parses) << c.Line;
        // What a refused line leaves in the row is not checked, so nothing here promises that the
        // row stays untouched.
        if (c.Parses) {
            EXPECT_DOUBLE_EQ(row[2], c.Third) << c.Line;
        }
    }
}

// Every number reads as std::from_chars reads it, to the bit: the forms the sweep writes, the
// longest that are read as integers and those just past them, and the forms left to from_chars.
TEST(ResultsReader, NumbersReadToTheBitsOfFromChars)
{
    // The list holds cases where rounding or form matters. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, and the tie goes to the even 9007199254740992; 4503599627370497.5 is
    // likewise a tie and becomes 4503599627370498. "1e" must be refused, since from_chars stops
    // before the e. A leading plus is left out because from_chars does not take one, though
    // ParseResultsLine does.
    std::vector<std::string> numbers = {"0.00", "-0.00", "000123.4500", "2.675", "-2.675", "0.1", "0.3", "123456789012345",
                                        "12345678.9012345", "1234567890123456", "9007199254740993", "0.12345678901234567",
                                        "1.5e3", "2E-2", ".5", "5.", "-.5", "1e", "99999999999999.9", "4503599627370497.5"};
    // The fixed seed and the plain remainders, in place of a standard distribution, give the same
    // numbers with every standard library.
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        // One to 17 digits, with the point put before digit number point: 5 digits and point 2
        // give a text like 12.345. A point of 0 or equal to digits gives an integer, so ".5" and
        // "5." come only from the fixed list.
        const int digits = 1 + static_cast<int>(random() % 17), point = static_cast<int>(random() % (digits + 1));
        std::string text = random() % 3 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && point > 0)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        numbers.push_back(text);
    }
    for (const std::string& number : numbers) {
        const std::string line = "1, 2, " + number + ", 4, 5, 6, 7, 8, 9, 10";
        double want = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), want);
        // from_chars also succeeds on a valid beginning, so the end must be checked too: the
        // number counts as read only when its whole text was used.
        const bool reads = ec == std::errc() && end == number.data() + number.size();
        TResultsRow row{};
        ASSERT_EQ(ParseResultsLine(line, row), reads) << number;
        if (reads) {
            // Comparing bits tells -0.0 from 0.0, which compare equal as doubles.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(row[2]), std::bit_cast<std::uint64_t>(want)) << number;
        }
    }
}

TEST(ResultsReader, RecognisesTheHeaderWithAnySpacing)
{
    EXPECT_TRUE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo"));
    EXPECT_TRUE(IsResultsHeader("ma,Qai,Vfi,DBi,WBi,te,Qt,Qs,DBo,WBo\r"));
    EXPECT_FALSE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo"));
    // IsResultsHeader wants the usual order of columns. The reader itself also takes a reordered
    // header, as the block reader test below shows.
    EXPECT_FALSE(IsResultsHeader("ma, Qai, Vfi, DBi, WBi, te, Qs, Qt, DBo, WBo"));
}

// A half-written last line, garbage, a stray header and blank lines: the good lines all come
// through, the bad ones are counted with the first one's number, whatever the chunk size.
TEST(ResultsReader, SkipsAndCountsDamagedLinesInAnyChunking)
{
    // The s suffix carries the NUL in the garbage line into the string. Of the seven lines, 1 is
    // the header, 2 and 6 are rows, 3 is blank and not counted as skipped, and 4, 5 and 7 are
    // skipped.
    const std::string text = "\xEF\xBB\xBF"
                             "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                             "1, 2, 3, 4, 5, 6, 7, 8, 9, 10\r\n"
                             "\r\n"
                             "garbage \x01\x00\xFF here\r\n"
                             "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n"
                             "11, 12, 13, 14, 15, 16, 17, 18, 19, 20\n"
                             "21, 22, 23, 24, 2"s;
    // Chunks of one byte split the byte order mark and each \r\n between calls, so the reader must
    // carry its state from one Feed to the next.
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
    // Four lines in all: good, overlong, good, overlong. The first overlong line arrives over
    // several calls and the second within one, and each must count as a single skipped line.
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
    // Four Vfi by five DBi values give 20 rows with DBi varying fastest, so row 6 is the second
    // value of both axes.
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
    const std::string line = "\r\n18458, 4237.76, 393.7, 77.00, 66.20, 41.00, 147.674, 91.992, 56.58, 54.46\r\n";
    WriteText(dir / "ip.csv", ip + line);
    const TResultsTable table = LoadResultsTable(dir / "ip.csv");
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_TRUE(table.Stats.HeaderSeen);
    EXPECT_EQ(table.Stats.Units, TResultsUnits::Ip());
    EXPECT_DOUBLE_EQ(table.Rows[0][rcDBi], 77.0); // as written

    // An unknown unit, a column without one, and a header alone without its line end.
    for (const std::string& text : {"ma [stone/hr]" + ip.substr(ip.find(',')) + line,
                                    "ma, Qai" + ip.substr(ip.find(", Vfi")) + line, "ma [stone/hr]" + ip.substr(ip.find(','))}) {
        // Each text replaces the one before it. The second leaves ma and Qai without units while
        // the other columns name theirs; a header with no units at all is accepted by the chunking
        // test, so it is the mixture that is refused.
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
    // A missing file and a directory fail in different ways, but both must raise the same
    // exception type with the path in its message.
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

namespace {

// The outcome of one read in a form both readers can fill. Where Refused is set, Rows and Stats
// are not comparable: BlockRead leaves Stats at its defaults and may have kept rows from before
// the exception.
struct TRead {
    std::vector<TResultsRow> Rows;
    TResultsReadStats Stats;
    bool Refused = false;
};

// One reader fed the whole text in one piece: the reader as the Plot window has always used it.
TRead SerialRead(const std::string& bytes)
{
    TRead read;
    TResultsReader reader([&read](const TResultsRow& row) { read.Rows.push_back(row); });
    reader.Feed(bytes);
    reader.Finish();
    read.Stats = reader.Stats();
    // This reader does not throw on a header it refuses but records it in BadHeader, whereas the
    // block reader throws; the flag makes the two alike.
    read.Refused = !read.Stats.BadHeader.empty();
    return read;
}

// Joins the pieces of each block in the order Pieces gives them. The reader gets only a view, so
// bytes must outlive it, and it is built inside the try so that a refusal is caught whether the
// constructor or Next raises it.
TRead BlockRead(const std::string& bytes, unsigned workers, std::size_t block)
{
    TRead read;
    try {
        TResultsBlockReader reader(std::string_view(bytes), workers, block);
        while (reader.Next())
            for (const TResultsBlockReader::TPiece& piece : reader.Pieces()) {
                // FirstRow counts from the start of the text, not of the block: after pieces of 3
                // and 2 rows the next must say 5. An ASSERT cannot stand here because the function
                // returns a value.
                EXPECT_EQ(piece.FirstRow, static_cast<std::int64_t>(read.Rows.size()));
                read.Rows.insert(read.Rows.end(), piece.Rows.begin(), piece.Rows.end());
            }
        read.Stats = reader.Stats();
    } catch (const EResultsReadError&) {
        read.Refused = true;
    }
    return read;
}

std::string FileText(const std::filesystem::path& path)
{
    // Binary mode keeps \r\n as it is in the file on every platform. A file that cannot be opened
    // gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The block reader against one reader fed everything: the same rows, counts and first lines, or
// the same refusal, however the file is cut into blocks and pieces.
TEST(ResultsReader, BlockReaderGivesWhatOneReaderGives)
{
    const std::string row = "0.500, 0.410, 2.00, 25.00, 19.00, 5.00, 10.000, 8.000, 14.00, 12.00";
    const std::string failed = "0.000, 0.410, 2.00, 25.00, 19.00, -9.00, 0.000, 0.000, 25.00, 19.00";
    // The checks at the end of the test pick texts 5 and 6 by position, so a new text belongs
    // after those two.
    std::vector<std::string> texts{
        "",
        "\n\n",
        "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n",
        "\xEF\xBB\xBFma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n" + row + "\r\n" + failed + "\r\n" + row,
        row + "\n" + row + "\n\n" + "0.5, nan, 2, 25, 19, 5, 10, 8, 14, 12\n" + failed + "\n" + row + ",7\n" + row,
        "te, ma, Qai, DBi, WBi, Vfi, Qs, Qt, DBo, WBo\n" + row + "\n" + failed + "\n",
        "ma, Qai, Vfi, DBi, WBi, te, Qt, Qx, DBo, WBo\n" + row + "\n",
        std::string(5000, '7') + "\n" + row + "\n" + std::string(9000, ' ') + "\n" + row + "\n" + std::string(4097, '1'),
        row + "\n" + std::string(4096, ' ') + "\n" + row + "\n" + std::string(4096, ' '),
        "0,500, 0,410, 2,00, 25,00, 19,00, 5,00, 10,000, 8,000, 14,00, 12,00\r\n" + row + "\r\n",
        "these are notes\nnot results, at all\n" + row + "\n",
    };
    // The order of directory entries is unspecified, so texts from here on have no fixed index. A
    // missing directory throws, so the test cannot pass without having looked for the files.
    for (const auto& entry : std::filesystem::directory_iterator(KORU_TEST_DATA_DIR))
        if (entry.path().extension() == ".csv")
            texts.push_back(FileText(entry.path()));
    // A long file with a damaged line and failed points here and there.
    std::string many = std::string(ResultsHeader);
    // The short line after row 1777 lies far beyond the first 4096 bytes, so its line number comes
    // out right only if the lines of earlier blocks are counted in.
    for (int i = 0; i < 3000; ++i) {
        TResultsRow r = FixtureRow(1 + i % 7 * 0.5, 20 + i % 13, 15 + i % 5, i % 9 - 3.0);
        if (i % 97 == 5)
            r[rcMa] = r[rcQt] = r[rcQs] = 0;
        // The length FormatResultsLine returns bounds the append, so the buffer need not end in a
        // NUL.
        char line[MaxResultsLine];
        many.append(line, FormatResultsLine(r, line));
        if (i == 1777)
            many += "0.1, 0.2\r\n";
    }
    texts.push_back(many);

    for (std::size_t t = 0; t < texts.size(); ++t) {
        const TRead want = SerialRead(texts[t]);
        // Sixteen combinations for each text. Blocks of 1 and 17 bytes are shorter than the 67
        // characters of row, so block boundaries fall inside lines, and eight workers can
        // outnumber the lines there are to share.
        for (unsigned workers : {1u, 2u, 3u, 8u})
            for (std::size_t block : {std::size_t{1}, std::size_t{17}, std::size_t{4096}, TResultsBlockReader::DefaultBlockBytes}) {
                const TRead got = BlockRead(texts[t], workers, block);
                const std::string where = "text " + std::to_string(t) + ", " + std::to_string(workers) + " workers, blocks of " +
                                          std::to_string(block);
                ASSERT_EQ(got.Refused, want.Refused) << where;
                if (want.Refused)
                    continue;
                // Exact equality, without a tolerance: how the text is cut must not change the
                // last bit of a value or the order of the rows.
                EXPECT_TRUE(got.Rows == want.Rows) << where;
                EXPECT_EQ(got.Stats.Lines, want.Stats.Lines) << where;
                EXPECT_EQ(got.Stats.Rows, want.Stats.Rows) << where;
                EXPECT_EQ(got.Stats.Skipped, want.Stats.Skipped) << where;
                EXPECT_EQ(got.Stats.FirstSkippedLine, want.Stats.FirstSkippedLine) << where;
                EXPECT_EQ(got.Stats.FirstSkippedText, want.Stats.FirstSkippedText) << where;
                EXPECT_EQ(got.Stats.Failed, want.Stats.Failed) << where;
                EXPECT_EQ(got.Stats.FirstFailedLine, want.Stats.FirstFailedLine) << where;
                EXPECT_EQ(got.Stats.HeaderSeen, want.Stats.HeaderSeen) << where;
                EXPECT_TRUE(got.Stats.Units == want.Stats.Units) << where;
            }
    }
    // The reordered header's rows come out in the usual column order; the refused one says why.
    EXPECT_EQ(SerialRead(texts[5]).Rows.at(0)[rcVfi], 5.0);
    // The second data line still has Qs and Qt of 0 under this header, so zeros in those two alone
    // do not make a point failed.
    EXPECT_EQ(SerialRead(texts[5]).Stats.Failed, 0); // ma is its second field, 0.410
    EXPECT_NE(SerialRead(texts[6]).Stats.BadHeaderReason.find("\"Qx\""), std::string::npos);
    // Rows 5, 102, 199 and so on up to 2915 = 5 + 30 * 97 were zeroed, which makes 31.
    EXPECT_EQ(SerialRead(many).Stats.Failed, 31);
}
