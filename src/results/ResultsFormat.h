#pragma once
// The results file's format, defined once for the sweep that writes it, the plot that reads it
// and koru-sweep: the ten columns in file order with their header names, units and decimals.
#include <array>
#include <cstddef>
#include <string_view>

inline constexpr int ResultsColumnCount = 10;

// Column positions in the results file.
enum TResultsColumn { rcMa, rcQai, rcVfi, rcDBi, rcWBi, rcTe, rcQt, rcQs, rcDBo, rcWBo };

struct TResultsColumnInfo {
    std::string_view Name;     // as in the header
    std::string_view Unit;     // UTF-8
    std::string_view Quantity; // what an axis title calls it
    int Decimals;              // fixed-point decimals the sweep writes
};

inline constexpr std::array<TResultsColumnInfo, ResultsColumnCount> ResultsColumns{{
    {"ma", "kg/s", "Air mass flow", 3},
    {"Qai", "m\u00B3/s", "Air volume flow", 3},
    {"Vfi", "m/s", "Face velocity", 2},
    {"DBi", "\u00B0C", "Entering dry bulb", 2},
    {"WBi", "\u00B0C", "Entering wet bulb", 2},
    {"te", "\u00B0C", "Suction temperature", 2},
    {"Qt", "kW", "Total capacity", 3},
    {"Qs", "kW", "Sensible capacity", 3},
    {"DBo", "\u00B0C", "Leaving dry bulb", 2},
    {"WBo", "\u00B0C", "Leaving wet bulb", 2},
}};

// The swept inputs, in the order the columns appear in the file.
inline constexpr std::array<int, 4> ResultsInputColumns{rcVfi, rcDBi, rcWBi, rcTe};
inline constexpr bool IsResultsInput(int column) { return column >= rcVfi && column <= rcTe; }

// The header line: the column names joined by ", ", CR LF at the end.
inline constexpr std::string_view ResultsHeader = "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n";

namespace ResultsFormatDetail {
// The header written out must be the column names, so that the two can never drift apart.
constexpr bool HeaderMatchesColumns()
{
    std::size_t pos = 0;
    for (int i = 0; i < ResultsColumnCount; ++i) {
        const std::string_view name = ResultsColumns[static_cast<std::size_t>(i)].Name;
        if (ResultsHeader.substr(pos, name.size()) != name)
            return false;
        pos += name.size();
        const std::string_view separator = i + 1 < ResultsColumnCount ? ", " : "\r\n";
        if (ResultsHeader.substr(pos, separator.size()) != separator)
            return false;
        pos += separator.size();
    }
    return pos == ResultsHeader.size();
}
} // namespace ResultsFormatDetail
static_assert(ResultsFormatDetail::HeaderMatchesColumns(), "the header must list the column names");

// A point the engine could not rate: it leaves ma, Qt and Qs at 0, which no rated point has (a
// rated point moves air). Such lines are written all the same, and readers tell them apart.
inline constexpr bool IsFailedPoint(double ma, double qt, double qs)
{
    return ma == 0 && qt == 0 && qs == 0;
}

// Room for one line of any ten doubles in fixed notation, CR LF included.
inline constexpr std::size_t MaxResultsLine = 10 * 340 + 32;

// Appends one results line, CR LF included, to `out` (at least MaxResultsLine characters); returns
// the number of characters written. The decimal separator is always ".", whatever the user's
// regional settings, so that the comma-separated file reads back.
std::size_t FormatResultsLine(const std::array<double, ResultsColumnCount>& values, char* out);
// The same with each column's own decimals, for a file in other units.
std::size_t FormatResultsLine(const std::array<double, ResultsColumnCount>& values,
                              const std::array<int, ResultsColumnCount>& decimals, char* out);
