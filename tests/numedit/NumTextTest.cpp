/*
 * Pins down how typed text becomes a number and how a number is given its display format.
 * CleanNumText repairs loose typing into number text, while StrToFloat, StrToInt and SplitFraction
 * are strict and raise EConvertError on what they cannot read whole. The display half checks the
 * decimals picked for a value together with the text Format makes from them, and the helpers that
 * classify a format by its letters. The tests share no state, and most are tables with one input
 * per row.
 */
#include "numedit/NumText.h"

#include "numedit/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(CleanNumText, TypedTextBecomesNumberText)
{
    // A minus survives only at the front of a number or right after the E, so 5-3 gives 53. An
    // exponent beyond 300 either way is cut to its first two characters, the sign counting as one:
    // 301 gives 30, but -400 gives -4. A slash splits the text, each side is cleaned by itself,
    // and an empty side becomes 0.
    const std::pair<const char*, const char*> rows[] = {
        {"", "0"},
        {" 1 2.5 ", "12.5"},
        {"-", "0"},
        {"--5", "-5"},
        {"5-3", "53"},
        {"12-", "12"},
        {"1.2.3", "1.23"},
        {"1e-5", "1E-5"},
        {"1E5E3", "1E53"},
        {"e3", "1E3"},
        {"1e2.5", "1E25"},
        {"1e300", "1E300"},
        {"1e-300", "1E-300"},
        {"1e301", "1E30"},
        {"1e-400", "1E-4"},
        {"1e", "1E"},
        {"E--5", "1E-5"},
        {"-e-5", "-E-5"},
        {"1e-2147483648", "1E-2"}, // the most negative exponent has no absolute value in 32 bits
        {"3/4", "3/4"},
        {" 1 / 2 / 3", "1/23"},
        {"/2", "0/2"},
        {"3/", "3/0"},
        {"-/-", "0/0"},
        {"1e5/2e400", "1E5/2E40"},
        {"\t1", "\t1"}, // only spaces are blanks
    };
    for (const auto& [typed, cleaned] : rows)
        EXPECT_EQ(CleanNumText(typed), cleaned) << '"' << typed << '"';
}

TEST(CleanNumText, UsesTheGivenDecimalSeparator)
{
    EXPECT_EQ(CleanNumText("1,2,3", ','), "1,23");
    EXPECT_EQ(CleanNumText("1e2,5", ','), "1E25");
    EXPECT_EQ(CleanNumText("1.2.3", ','), "1.2.3"); // a point is no separator here
}

TEST(CleanNumText, ExponentThatIsNoWholeNumberRaises)
{
    // A bare E passes, as 1e does in the table above, but a lone sign or point after it raises. So
    // does an exponent past 32 bits, which is not cut down like 301. The last row shows that the
    // denominator is checked as well.
    for (const char* typed : {"1E-", "1e+", "1e.", "1e99999999999", "2/1e-"})
        EXPECT_THROW(CleanNumText(typed), EConvertError) << typed;
}

TEST(StrToFloat, AcceptsSignDigitsSeparatorAndExponent)
{
    // A value too small for a double becomes zero, while one too large raises, as 1E400 does in
    // the next test. 0E999 is still zero, because its digits are.
    const std::pair<const char*, double> rows[] = {
        {"0", 0},       {"12.5", 12.5}, {"-12.5", -12.5}, {"+3", 3},     {".5", 0.5},
        {"5.", 5},      {"1E3", 1000},  {"1e-3", 0.001},  {"-2E+2", -200}, {"007", 7},
        {"1E-400", 0},  {"0E999", 0},
    };
    for (const auto& [text, value] : rows)
        EXPECT_EQ(StrToFloat(text), value) << text;
    // Negative zero compares equal to zero, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(StrToFloat("-1E-400")));
    EXPECT_EQ(StrToFloat("1,5", ','), 1.5);
}

TEST(StrToFloat, RejectsEverythingElse)
{
    // The C library's strtod would accept inf, nan, 0x10 and a leading blank, so these rows guard
    // against handing text to it unchecked.
    for (const char* text : {"", ".", "-", "+", "E5", "1E", "1E-", "abc", "inf", "nan", " 1", "1 ",
                             "1.2.3", "1,5", "0x10", "1/2", "--1", "1E5E3", "1E400", "-1E400"})
        EXPECT_THROW(StrToFloat(text), EConvertError) << text;
    EXPECT_THROW(StrToFloat("1.5", ','), EConvertError);
}

TEST(StrToInt, WholeNumbersWithin32Bits)
{
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("+25"), 25);
    EXPECT_EQ(StrToInt("-300"), -300);
    EXPECT_EQ(StrToInt("2147483647"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<std::int32_t>::min());
    // The accepted limits above are each exceeded by one here. 1e3 is refused although its value
    // is whole.
    for (const char* text : {"", "-", "1.5", "2147483648", "-2147483649", "99999999999999999999",
                             " 1", "1e3", "$10"})
        EXPECT_THROW(StrToInt(text), EConvertError) << text;
}

TEST(RoundToInt64, HalvesGoToTheEvenNeighbour)
{
    // The last value is exactly -2^63, the lowest 64-bit integer, and must convert.
    const std::pair<double, std::int64_t> rows[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},  {-0.5, 0}, {-2.5, -2},
        {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {-7, -7}, {-9223372036854775808.0, INT64_MIN},
    };
    for (const auto& [value, rounded] : rows)
        EXPECT_EQ(RoundToInt64(value), rounded) << value;
    // 2^63 is one more than the largest 64-bit integer. A cast of any of these values would be
    // undefined, so the range has to be checked before converting.
    for (const double bad : {9223372036854775808.0, 1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(RoundToInt64(bad), EConvertError) << bad;
}

TEST(TextHelpers, StripBlanksAndKeepFirstChar)
{
    // Spaces go from the middle as well as the ends; the tab stays.
    EXPECT_EQ(StripBlanks("  a b\tc  "), "ab\tc");
    const struct {
        char C;
        const char* In;
        const char* Out;
    } rows[] = {{'.', "1.2.3.4", "1.234"}, {'/', "1/2/3", "1/23"}, {'E', "E", "E"},
                {'x', "abc", "abc"},       {'.', "", ""},          {'.', "...", "."}};
    for (const auto& row : rows) {
        std::string s = row.In;
        KeepFirstChar(row.C, s);
        EXPECT_EQ(s, row.Out) << row.In;
    }
}

TEST(SplitFraction, SetsOneOrBothNumbers)
{
    // -1 appears in none of the expected results up to the comma case, so it shows whether a
    // number was written.
    double a = -1, b = -1;
    EXPECT_TRUE(SplitFraction("3/4", a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);

    a = -1, b = -1;
    EXPECT_FALSE(SplitFraction("0.75", a, b));
    EXPECT_EQ(a, 0.75);
    EXPECT_EQ(b, -1); // untouched

    EXPECT_TRUE(SplitFraction("1,5/-2", a, b, ','));
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, -2);

    // Typing that CleanNumText would repair is refused here: it turns 1/2/3 into 1/23 and /2 into
    // 0/2, and drops the leading blank of the last row.
    for (const char* text : {"1/2/3", "/2", "3/", "a/b", " 1/2"})
        EXPECT_THROW(SplitFraction(text, a, b), EConvertError) << text;
}

TEST(DecimalsForSigDigs, FiveDigitsAtMostTwelveDecimals)
{
    // The shown digits are not always five: 5.5 gives 5.500, and 0.000123 gets six decimals to
    // show its three digits. Nor is the count the same for both signs, as 0.05 gets 4 decimals and
    // -0.05 gets 3. The tiny 1e-20 gets 3, like zero.
    const struct {
        double Value;
        int Decimals;
        const char* Shown;
    } rows[] = {
        {1234.5678, 1, "1234.6"}, {12.3456, 3, "12.346"}, {5.5, 3, "5.500"},
        {0.5, 3, "0.500"},        {0.05, 4, "0.0500"},    {0.000123, 6, "0.000123"},
        {0, 3, "0.000"},          {123456, 0, "123456"},  {-5.5, 3, "-5.500"},
        {-0.05, 3, "-0.050"},     {1e-20, 3, "0.000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DecimalsForSigDigs(5, 12, row.Value), row.Decimals) << row.Value;
        // Passing the built format through Format checks that both functions agree: 12.3456 gets 3
        // decimals, hence %0.3f and the text 12.346.
        EXPECT_EQ(Format(SigDigsFormat(5, 12, row.Value), {row.Value}), row.Shown) << row.Value;
    }
}

TEST(DecimalsForSigDigs, MostDecimalsCapsAndOddInputsStaySafe)
{
    // The same value gets 6 decimals when the cap is 12. A negative cap or digit count below acts
    // as zero decimals.
    EXPECT_EQ(DecimalsForSigDigs(5, 2, 0.000123), 2);
    EXPECT_EQ(DecimalsForSigDigs(5, 0, 5.5), 0);
    EXPECT_EQ(DecimalsForSigDigs(5, -3, 5.5), 0);
    EXPECT_EQ(DecimalsForSigDigs(-5, 12, 1234.5), 0);
    EXPECT_EQ(SigDigsFormat(5, 12, 12.3456), "%0.3f");
    // No exact count is fixed for these values, only that it stays within 0 and the cap, so that
    // it remains usable as a precision.
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1e308, -1e308}) {
        const int d = DecimalsForSigDigs(5, 12, odd);
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 12);
    }
    EXPECT_EQ(DecimalsForSigDigs(5, 1'000'000, 0.5), 3);
}

TEST(FormatTests, DecimalsAndLetters)
{
    // Only one digit is read after the point, so %0.12f gives 1. A sign there gives 0.
    const std::pair<const char*, int> decimals[] = {
        {"%0.1f", 1}, {"%0.4g", 4}, {"%S", 0}, {"%0.12f", 1}, {"", 0}, {"%0.", 0}, {"5abc", 5},
        {"%0.-1f", 0}};
    for (const auto& [format, d] : decimals)
        EXPECT_EQ(FormatDecimals(format), d) << format;

    // The helpers look for letters anywhere in the text, in either case. In "%0.0f deg" the d
    // makes it integer and the g general, beside the f that makes it float. A general format
    // counts as float too, and a slash alone marks a fraction.
    const struct {
        const char* Format;
        bool String, Integer, General, Float, Fraction;
    } rows[] = {
        {"%0.1f", false, false, false, true, false},
        {"%0.1F", false, false, false, true, false},
        {"%0.4g", false, false, true, true, false},
        {"%0.4G/%0.4g", false, false, true, true, true},
        {"%S", true, false, false, false, false},
        {"%d", false, true, false, false, false},
        {"%0.1f sec", true, false, false, true, false}, // literal text counts
        {"%0.0f deg", false, true, true, true, false},
        {"%e", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Format);
        EXPECT_EQ(IsStringFormat(row.Format), row.String);
        EXPECT_EQ(IsIntegerFormat(row.Format), row.Integer);
        EXPECT_EQ(IsGeneralFormat(row.Format), row.General);
        EXPECT_EQ(IsFloatFormat(row.Format), row.Float);
        EXPECT_EQ(IsFractionFormat(row.Format), row.Fraction);
    }
}

TEST(NumTextLimits, MegabyteInputsAreHandled)
{
    // Correctness on long input; the time it takes is measured in bench/numedit.
    std::string digits(1 << 20, '7');
    EXPECT_EQ(CleanNumText(digits), digits);
    std::string signs, expected = "-1.5";
    // The first minus and first point stay and later ones go, so each further copy adds just 15:
    // two copies give -1.515.
    for (int i = 0; i < (1 << 18); ++i)
        signs += "-1.5";
    for (int i = 1; i < (1 << 18); ++i)
        expected += "15";
    EXPECT_EQ(CleanNumText(signs), expected);
    // The second and later exponent letters go, leaving an exponent far beyond 32 bits.
    std::string exponents;
    // Cleaning would leave -1.E- followed by 262143 ones, one from each copy after the first.
    for (int i = 0; i < (1 << 18); ++i)
        exponents += "-1.e";
    EXPECT_THROW(CleanNumText(exponents), EConvertError);
    // Digits far past a double's precision must neither overflow nor change the result, so about a
    // million sevens equal twenty-two.
    EXPECT_EQ(StrToFloat("0." + digits), StrToFloat("0.7777777777777777777777"));
    EXPECT_THROW(StrToFloat(digits), EConvertError); // too large for a double
}

} // namespace
