/*
 * Expands a format string in one left-to-right scan: literal text is copied, and each conversion
 * is parsed, matched with the next argument and turned into a field that is padded and appended.
 * snprintf only prints numbers, through fixed specs chosen by the letter, so the caller's format
 * string never reaches the C library. Bad input leaves as EFormatError, and the partly built
 * result is dropped with it. No state is kept between calls, but floating-point output depends on
 * the C library's current locale.
 */
#include "numedit/Format.h"

#include <clocale>
#include <cstdio>

namespace {

[[noreturn]] void Invalid(std::string_view conversion)
{
    throw EFormatError("Format \"" + std::string(conversion) + "\" invalid or incompatible with argument");
}

// A run of digits as a field size; -1 when there is none.
int ParseField(std::string_view format, std::size_t& i, std::string_view conversionSoFar)
{
    // Without a leading digit the index stays where it is, and -1 lets the caller tell a missing
    // size from a size of 0.
    if (i >= format.size() || format[i] < '0' || format[i] > '9')
        return -1;
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i] - '0');
        // Checked after each digit, so value is at most 1000 before the multiplication and 10009
        // after it, and a long run of digits cannot overflow the int.
        if (value > MaxFormatField)
            throw EFormatError("Format \"" + std::string(conversionSoFar) +
                               "...\" asks for a width or precision above " +
                               std::to_string(MaxFormatField));
        ++i;
    }
    return value;
}

template <typename T>
std::string PrintfOne(const char* spec, int precision, T value)
{
    // The first call only measures, and its count leaves out the terminating NUL. The second may
    // therefore write one byte more than out.size(), which lands on the string's own terminator.
    const int n = std::snprintf(nullptr, 0, spec, precision, value);
    if (n < 0)
        throw EFormatError("Cannot format a number");
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, spec, precision, value);
    return out;
}

// snprintf writes the C library's current decimal point, which a Qt program sets from the
// user's environment; swap it for the separator the caller asked for.
void MapDecimalPoint(std::string& text, char decimalSep)
{
    const char* point = std::localeconv()->decimal_point;
    const std::string_view localPoint = point && *point ? point : ".";
    const std::size_t at = text.find(localPoint);
    // INF, NAN and numbers printed without decimals hold no point and stay unchanged.
    if (at != std::string::npos)
        text.replace(at, localPoint.size(), 1, decimalSep);
}

std::string FormatInteger(char letter, int precision, std::int64_t value, std::string_view conversion)
{
    // Precision is the least number of digits: 7 with precision 3 gives 007. A missing one becomes
    // 1, so that 0 still prints as 0; an explicit precision of 0 prints nothing for it.
    const int p = precision < 0 ? 1 : precision;
    const long long v = value;
    switch (letter) {
    case 'd':
        return PrintfOne("%.*lld", p, v);
    case 'u':
        if (v < 0)
            Invalid(conversion);
        return PrintfOne("%.*llu", p, static_cast<unsigned long long>(v));
    default: // 'x': the letter's case does not matter, as for every conversion
        if (v < 0)
            Invalid(conversion);
        return PrintfOne("%.*llX", p, static_cast<unsigned long long>(v));
    }
}

std::string FormatFloat(char letter, int precision, double value, char decimalSep)
{
    const int p = precision < 0 ? 6 : precision;
    std::string text = letter == 'f'   ? PrintfOne("%.*F", p, value)
                       : letter == 'e' ? PrintfOne("%.*E", p, value)
                                       : PrintfOne("%.*G", p, value);
    MapDecimalPoint(text, decimalSep);
    return text;
}

} // namespace

std::string Format(std::string_view format, std::span<const TFormatArg> args, char decimalSep)
{
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        i = percent + 1;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        // A leading zero is just a digit of the width, so %0.3f means width 0 and three decimals,
        // not zero padding.
        const int width = ParseField(format, i, format.substr(percent, i - percent));
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = ParseField(format, i, format.substr(percent, i - percent));
            // A point without digits means precision 0, while no point at all leaves -1 and lets
            // each letter use its default.
            if (precision < 0)
                precision = 0;
        }
        if (i >= format.size())
            Invalid(format.substr(percent));
        const char letter = static_cast<char>(format[i] | 0x20); // either case, same meaning
        ++i;
        const std::string_view conversion = format.substr(percent, i - percent);
        if (std::string_view("duxefgs").find(letter) == std::string_view::npos)
            Invalid(conversion);
        if (next >= args.size())
            throw EFormatError("No argument for format \"" + std::string(conversion) + "\"");
        const auto& value = args[next++].Value();

        std::string field;
        if (letter == 'd' || letter == 'u' || letter == 'x') {
            const auto* v = std::get_if<std::int64_t>(&value);
            if (!v)
                Invalid(conversion);
            field = FormatInteger(letter, precision, *v, conversion);
        } else if (letter == 's') {
            const auto* v = std::get_if<std::string>(&value);
            if (!v)
                Invalid(conversion);
            // By hand rather than through %s, which would stop at an embedded NUL.
            field = precision >= 0 ? v->substr(0, static_cast<std::size_t>(precision)) : *v;
        } else {
            const auto* v = std::get_if<double>(&value);
            if (!v)
                Invalid(conversion);
            field = FormatFloat(letter, precision, *v, decimalSep);
        }
        // The width counts bytes and only pads: 3.14159 through %6.2f becomes 3.14 with two blanks
        // before it, and a longer field is not cut.
        if (width > 0 && field.size() < static_cast<std::size_t>(width)) {
            const std::string pad(static_cast<std::size_t>(width) - field.size(), ' ');
            field = left ? field + pad : pad + field;
        }
        out += field;
    }
    return out;
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args, char decimalSep)
{
    return Format(format, std::span<const TFormatArg>(args.begin(), args.size()), decimalSep);
}
