/*
 * Turns typed text into numbers and numbers into format strings, with strict parsing kept apart
 * from lenient cleaning. CleanNumText repairs what was typed; StrToFloat, StrToInt and
 * SplitFraction accept or reject text as it stands and raise EConvertError. Cleaned text can still
 * fail to parse, for instance with a lone E at its end, so a caller has to expect the exception
 * after cleaning too. In the other direction, the significant-digit helpers print the value once
 * with Format, measure the result and build a format string from that.
 */
#include "numedit/NumText.h"

#include "numedit/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Error texts quote what was typed, but never a megabyte of it.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t shown = 40;
    if (text.size() <= shown)
        return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, shown)) + "...\"";
}

[[noreturn]] void NotANumber(std::string_view text)
{
    throw EConvertError(Quoted(text) + " is not a valid number");
}

bool Contains(std::string_view text, char a, char b)
{
    return text.find(a) != std::string_view::npos || text.find(b) != std::string_view::npos;
}

} // namespace

double StrToFloat(std::string_view text, char decimalSep)
{
    // The grammar is checked here because from_chars alone would take "inf", "nan" and a
    // trailing remainder, and knows only ".".
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Holds the number as from_chars wants it: a point as separator and no leading plus, which it
    // would reject.
    std::string plain;
    plain.reserve(n + 1);
    if (negative)
        plain += '-';
    std::size_t digits = 0;
    // Decimal magnitude of the first significant digit, to tell underflow from overflow.
    long long magnitude = 0;
    bool significant = false;
    bool fraction = false;
    // magnitude counts the integer digits from the first significant one, or goes down by one for
    // each zero that leads the fraction: 123.4 gives 3, 0.5 gives 0 and 0.05 gives -1. A second
    // separator ends the loop and is rejected below as a remainder.
    for (; i < n; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            if (!fraction) {
                if (significant || c != '0') {
                    significant = true;
                    ++magnitude;
                }
            } else if (!significant) {
                if (c != '0')
                    significant = true;
                else
                    --magnitude;
            }
            plain += c;
        } else if (c == decimalSep && !fraction) {
            fraction = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        NotANumber(text);
    long long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'E';
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            plain += text[i++];
        }
        const std::size_t expStart = i;
        for (; i < n && IsDigit(text[i]); ++i) {
            plain += text[i];
            // Capped so that a long exponent cannot overflow; plain keeps every digit, and the
            // capped value only decides the range case below.
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
        }
        if (i == expStart)
            NotANumber(text);
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        NotANumber(text);

    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports both ends of the range with the same code, so the estimate decides:
    // 0.001E-400 gives -2 - 400, below zero, and reads as 0, while 123E400 gives 403 and raises.
    if (ec == std::errc::result_out_of_range) {
        if (magnitude + exponent < 0)
            return negative ? -0.0 : 0.0;
        throw EConvertError(Quoted(text) + " is too large a number");
    }
    if (ec != std::errc() || end != plain.data() + plain.size())
        NotANumber(text);
    return value;
}

std::int32_t StrToInt(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        throw EConvertError(Quoted(text) + " is not a valid whole number");
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            throw EConvertError(Quoted(text) + " is not a valid whole number");
        value = value * 10 + (text[i] - '0');
        // One past the largest positive value passes until the sign is applied, because
        // -2147483648 is valid. Stopping here also keeps value from overflowing.
        if (value > 2147483648LL)
            throw EConvertError(Quoted(text) + " is out of the whole-number range");
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw EConvertError(Quoted(text) + " is out of the whole-number range");
    return static_cast<std::int32_t>(value);
}

std::int64_t RoundToInt64(double value)
{
    // std::round takes halves away from zero, so an exact half is redone by rounding value / 2 and
    // doubling: 2.5 goes through 1.25 and 1 to 2, and 3.5 through 1.75 and 2 to 4.
    double r = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5)
        r = 2.0 * std::round(value / 2.0);
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw EConvertError("The number is too large for a whole number");
    return static_cast<std::int64_t>(r);
}

std::string StripBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != ' ')
            out += c;
    return out;
}

void KeepFirstChar(char c, std::string& text)
{
    const std::size_t first = text.find(c);
    if (first == std::string::npos)
        return;
    text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(first) + 1, text.end(), c),
               text.end());
}

std::string CleanNumText(std::string_view text, char decimalSep)
{
    std::string s = StripBlanks(text);

    // Surplus slashes go first, so neither part holds one and the recursion is one level deep:
    // 1/2/3 becomes 1/23. The index stays valid because the removals happen after it, and an empty
    // part comes back as 0.
    const std::size_t slash = s.find('/');
    if (slash != std::string::npos) {
        KeepFirstChar('/', s);
        std::string result = CleanNumText(std::string_view(s).substr(0, slash), decimalSep);
        result += '/';
        result += CleanNumText(std::string_view(s).substr(slash + 1), decimalSep);
        return result;
    }

    if (s.empty())
        s.assign(1, '0'); // not s = "0": GCC 12 warns falsely (-Wrestrict) on that at -O3
    // Both cases become one letter before duplicates go; otherwise 1e5E3 would keep two exponent
    // letters.
    std::replace(s.begin(), s.end(), 'e', 'E');
    KeepFirstChar('E', s);

    // Minus signs: the first character stays; later ones only right after the exponent letter.
    // One pass, judging each sign by what precedes it in the result, gives what a rescan after
    // every deletion would, in linear time.
    if (s.size() > 1) {
        std::string kept(1, s[0]);
        kept.reserve(s.size());
        for (std::size_t i = 1; i < s.size(); ++i)
            if (s[i] != '-' || kept.back() == 'E')
                kept += s[i];
        s = std::move(kept);
    }
    if (s == "-")
        s = "0";
    KeepFirstChar(decimalSep, s);
    // A bare exponent gets the mantissa 1, so E5 becomes 1E5. front needs a non-empty s, which
    // holds because empty text became 0 above and the later steps keep at least one character.
    if (s.front() == 'E')
        s.insert(0, 1, '1');

    const std::size_t e = s.find('E');
    if (e != std::string::npos && e + 1 < s.size()) {
        const std::string original = s.substr(e + 1);
        std::string exponent = original;
        // A separator typed inside the exponent is taken out before the exponent is read, so 1E2.5
        // becomes 1E25.
        const std::size_t sep = exponent.find(decimalSep);
        if (sep != std::string::npos)
            exponent.erase(sep, 1);
        // Past 300 the number leaves the range of a double; keep two characters as typed.
        if (std::llabs(StrToInt(exponent)) > 300)
            exponent = original.substr(0, 2);
        s.resize(e + 1);
        s += exponent;
    }
    return s;
}

bool SplitFraction(std::string_view text, double& a, double& b, char decimalSep)
{
    // When the second part raises, a has already been overwritten. Without a slash, b keeps the
    // caller's value.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        a = StrToFloat(text, decimalSep);
        return false;
    }
    a = StrToFloat(text.substr(0, slash), decimalSep);
    b = StrToFloat(text.substr(slash + 1), decimalSep);
    return true;
}

int DecimalsForSigDigs(int sigDigs, int maxDecimals, double value)
{
    // Format raises for a precision above its limit and for a minus sign in that place, so the
    // clamp comes first.
    const int m = std::clamp(maxDecimals, 0, MaxFormatField);
    const std::string t = Format("%0." + std::to_string(m) + "f", {value});
    const std::size_t point = t.find('.');
    const std::size_t intLength = point == std::string::npos ? t.size() : point;
    // With maxDecimals 12, 0.00123 prints as 0.001230000000; the first non-zero is at index 4, so
    // d becomes 5 and all three digits show. By the other branch, 123.4 with sigDigs 5 has three
    // integer characters and gets 2.
    int d = 0;
    if (intLength == 1) {
        // 1-based position of the first non-zero from the third character on.
        d = 3;
        if (t.size() >= 3) {
            const std::size_t nz = t.find_first_not_of('0', 2);
            if (nz != std::string::npos)
                d = static_cast<int>(nz) + 1;
        }
    } else {
        const long long l = static_cast<long long>(intLength);
        d = sigDigs > l ? static_cast<int>(sigDigs - l) : 0;
    }
    return std::min(d, m);
}

std::string SigDigsFormat(int sigDigs, int maxDecimals, double value)
{
    return "%0." + std::to_string(DecimalsForSigDigs(sigDigs, maxDecimals, value)) + "f";
}

int FormatDecimals(std::string_view format)
{
    const std::size_t point = format.find('.');
    // Without a point the first character is tested; in %d that is the percent sign, so the answer
    // is 0.
    const std::size_t at = point == std::string_view::npos ? 0 : point + 1;
    if (at >= format.size() || !IsDigit(format[at]))
        return 0;
    return format[at] - '0';
}

// These tests can overlap: "%d sec" is both a string and an integer format, so the order in which
// a caller asks decides.
bool IsStringFormat(std::string_view format) { return Contains(format, 's', 'S'); }
bool IsIntegerFormat(std::string_view format) { return Contains(format, 'd', 'D'); }
bool IsGeneralFormat(std::string_view format) { return Contains(format, 'g', 'G'); }
bool IsFloatFormat(std::string_view format)
{
    return Contains(format, 'f', 'F') || IsGeneralFormat(format);
}
bool IsFractionFormat(std::string_view format) { return format.find('/') != std::string_view::npos; }
