/*
 * Runs Format over tables of formats and arguments and compares the text it returns or the
 * EFormatError it raises. Both tables share one row type: the expected text is the whole result in
 * the first and only a fragment of the message in the second. The limit checks pair with the
 * refusals, since a width or precision of 1000 formats while 1001 raises. The last test changes
 * LC_NUMERIC, which is process-wide, so it restores the "C" locale once it has its results.
 */
#include "numedit/Format.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Sep comes last with a default, so only rows that want a comma name it; the raising test does not
// pass it on.
struct Case {
    const char* Format;
    std::vector<TFormatArg> Args;
    std::string Expected;
    char Sep = '.';
};

TEST(Format, ConversionsAndLiteralText)
{
    // Values exactly halfway between two results go to the even digit: 2.5 gives 2, 21.25 gives
    // 21.2 and 2.25 gives 2,2. With %0.4g, 123456 has exponent 5, which is not below the precision
    // 4, so it comes out in scientific form.
    const Case cases[] = {
        {"%0.1f", {3.14159}, "3.1"},
        {"%0.1f", {-0.04}, "-0.0"},
        {"%0.0f", {2.5}, "2"},
        {"%0.4g", {1234.5678}, "1235"},
        {"%0.4g", {0.5}, "0.5"},
        {"%0.4g", {100.0}, "100"},
        {"%0.4g", {123456.0}, "1.235E+05"},
        {"%0.2e", {1234.5}, "1.23E+03"},
        {"%0.2E", {-0.001234}, "-1.23E-03"},
        {"%S", {"abc"}, "abc"},
        {"%s", {""}, ""},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%d", {42}, "42"},
        {"%D", {-42}, "-42"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%0.3d", {7}, "007"},
        {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
        {"%u", {7u}, "7"},
        {"%x %X", {255, 4096}, "FF 1000"},
        {"%8.3f", {3.14159}, "   3.142"},
        {"T = %0.1f degrees", {21.25}, "T = 21.2 degrees"},
        {"100%% of %d%%", {5}, "100% of 5%"},
        {"%0.4g/%0.4g", {3.0, 4.0}, "3/4"},
        {"no conversion", {}, "no conversion"},
        {"%d", {1, 2, 3}, "1"}, // extra arguments are ignored
        {"", {}, ""},
        {"%0.1f", {2.25}, "2,2", ','},
        {"%0.2e|%0.3g|%s", {1234.5, 0.5, "1.5"}, "1,23E+03|0,5|1.5", ','}, // text stays as it is
        {"%d", {1000}, "1000", ','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.Format, c.Args, c.Sep), c.Expected) << c.Format;
    // Text may hold any byte, NUL included.
    EXPECT_EQ(Format("<%s>", {std::string("a\0b", 3)}), std::string("<a\0b>", 5));
}

TEST(Format, MismatchedMissingOrMalformedConversionsRaise)
{
    // Argument types are not converted: 1 is refused by %f just as 1.5 is by %d. The last row's
    // width is too long for any integer type and must still be reported as above 1000.
    const Case cases[] = {
        {"%d", {1.5}, "%d"},
        {"%f", {1}, "%f"},
        {"%0.1f", {"1.5"}, "%0.1f"},
        {"%g", {"x"}, "%g"},
        {"%s", {1.0}, "%s"},
        {"%s", {2}, "%s"},
        {"%u", {-1}, "%u"},
        {"%x", {-1}, "%x"},
        {"%d", {}, "No argument for format \"%d\""},
        {"%0.1f/%0.1f", {1.0}, "No argument for format \"%0.1f\""},
        {"abc%", {1}, "\"%\""},
        {"%q", {1}, "%q"},
        {"%5", {1}, "%5"},
        {"%-", {1}, "%-"},
        {"%.", {1.0}, "%."},
        {"% d", {1}, "% "},
        {"%1001d", {1}, "above 1000"},
        {"%.1001f", {1.0}, "above 1000"},
        {"%99999999999999999999999d", {1}, "above 1000"},
    };
    for (const Case& c : cases) {
        // EXPECT_THROW would not show the message, so the exception is caught by hand; a call that
        // returns has to be reported explicitly.
        try {
            Format(c.Format, c.Args);
            ADD_FAILURE() << c.Format << " did not raise";
        } catch (const EFormatError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.Expected)) << c.Format;
        }
    }
}

TEST(Format, LimitsStillFormat)
{
    EXPECT_EQ(Format("%1000d", {1}).size(), 1000u);
    // 1e308 has 309 digits before the point, then come the point and 1000 decimals, 1310
    // characters in all.
    EXPECT_EQ(Format("%.1000f", {1e308}).size(), 309u + 1 + 1000);
    EXPECT_EQ(Format("%0.1f", {std::numeric_limits<double>::infinity()}), "INF");
}

// A Qt program takes LC_NUMERIC from the user's environment, and snprintf follows it; the
// separator that comes out must still be the one asked for.
TEST(Format, IgnoresTheCLibraryLocale)
{
#ifdef _WIN32
    // Windows' C library knows the German locale by name; nothing needs building.
    const char* set = std::setlocale(LC_NUMERIC, "German_Germany.1252");
#else
    TTempDir dir;
    const std::string path = dir / "de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + path + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build a German locale here";
    // The C library looks for locales in LOCPATH, so it is set just for the setlocale call that
    // loads the one built above.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    unsetenv("LOCPATH");
#endif
    if (!set)
        GTEST_SKIP() << "the German locale does not load";
    // Both texts are made while the German locale is active; the comparisons wait until it is
    // reset.
    const std::string dotted = Format("%0.2f|%0.3g", {2.5, 0.25});
    const std::string commas = Format("%0.2f", {2.5}, ',');
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(dotted, "2.50|0.25");
    EXPECT_EQ(commas, "2,50");
}

} // namespace
