// Any text through the typed-number helpers: only EConvertError may come out, and cleaned text
// keeps the shape that the conversion relies on.
#include "numedit/NumText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Require(bool ok)
{
    // A trap is not an exception, so the handlers below cannot swallow a failed check, and unlike
    // assert it stays in builds with NDEBUG.
    if (!ok)
        __builtin_trap();
}

void CheckCleanPart(std::string_view part)
{
    // A part is a whole number or one side of a fraction. It may hold one exponent mark at most,
    // and that in upper case.
    Require(!part.empty());
    Require(part.find(' ') == std::string_view::npos);
    Require(part.find('e') == std::string_view::npos);
    const std::size_t e = part.find('E');
    Require(e == std::string_view::npos || part.find('E', e + 1) == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is used up as the choice of separator, so empty input has nothing to offer.
    if (size == 0)
        return 0;
    const char sep = (data[0] & 1) ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    try {
        const std::string cleaned = CleanNumText(text, sep);
        const std::size_t slash = cleaned.find('/');
        if (slash == std::string::npos) {
            CheckCleanPart(cleaned);
        } else {
            // One slash at most, with both sides held to the same rules: "1/2" is checked as "1"
            // and "2".
            Require(cleaned.find('/', slash + 1) == std::string::npos);
            CheckCleanPart(std::string_view(cleaned).substr(0, slash));
            CheckCleanPart(std::string_view(cleaned).substr(slash + 1));
        }
        double a = 0, b = 0;
        try {
            // Cleaned text may still be refused as a number, which is no failure; an exception of
            // another type escapes and ends the run.
            SplitFraction(cleaned, a, b, sep);
        } catch (const EConvertError&) {
        }
    } catch (const EConvertError&) {
    }

    double a = 0, b = 0;
    try {
        // The same call on the raw text, so that it also meets what cleaning would have removed or
        // refused.
        SplitFraction(text, a, b, sep);
    } catch (const EConvertError&) {
    }
    try {
        StrToInt(text);
    } catch (const EConvertError&) {
    }
    try {
        RoundToInt64(StrToFloat(text, sep));
    } catch (const EConvertError&) {
    }

    std::string kept(text);
    KeepFirstChar(sep, kept);
    Require(kept.size() <= text.size());
    Require(StripBlanks(text).find(' ') == std::string::npos);
    const int decimals = FormatDecimals(text);
    // Whatever the text, the count of decimals must stay within 0 to 9.
    Require(decimals >= 0 && decimals <= 9);
    IsStringFormat(text);
    IsFloatFormat(text);
    IsFractionFormat(text);
    IsIntegerFormat(text);
    return 0;
}
