#include "results/ResultsFormat.h"

#include <charconv>

std::size_t FormatResultsLine(const std::array<double, ResultsColumnCount>& values, char* out)
{
    static constexpr std::array<int, ResultsColumnCount> plain = [] {
        std::array<int, ResultsColumnCount> decimals{};
        for (std::size_t i = 0; i < ResultsColumns.size(); ++i)
            decimals[i] = ResultsColumns[i].Decimals;
        return decimals;
    }();
    return FormatResultsLine(values, plain, out);
}

std::size_t FormatResultsLine(const std::array<double, ResultsColumnCount>& values,
                              const std::array<int, ResultsColumnCount>& decimals, char* out)
{
    // std::to_chars gives the same correctly rounded digits as "%0.Nf" at a fraction of the cost,
    // and never looks at the locale.
    char* p = out;
    char* const end = out + MaxResultsLine;
    for (std::size_t i = 0; i < ResultsColumns.size(); ++i) {
        if (i > 0) {
            *p++ = ',';
            *p++ = ' ';
        }
        p = std::to_chars(p, end, values[i], std::chars_format::fixed, decimals[i]).ptr;
    }
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}
