#include "Compare.h"

#include "ReportFile.h"
#include "Summary.h"
#include "results/ResultsReader.h"
#include "results/ResultsCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// std::to_chars never looks at the locale, so the CSV reads back everywhere.
std::string Fixed(double value, int decimals)
{
    char text[400];
    std::string fixed(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
    // A converted value meets the other file's only to within a hair, on either side; no sign
    // for what rounds to nothing.
    if (fixed.starts_with('-') && fixed.find_first_not_of("-0.") == std::string::npos)
        fixed.erase(0, 1);
    return fixed;
}

// A difference of two finite values can still be beyond what a double holds.
constexpr const char* Overflow = "overflow";

// A figure of the table within its column's width: fixed as in the CSV while it fits, else in
// scientific notation with as many digits as fit.
std::string Cell(double value, int decimals, int width)
{
    if (!std::isfinite(value))
        return Overflow;
    std::string fixed = Fixed(value, decimals);
    if (static_cast<int>(fixed.size()) <= width)
        return fixed;
    char text[64];
    // "-d.e+308" is 8 characters besides the digits after the point.
    const int digits = std::max(0, width - 8);
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits).ptr);
}

const TResultsColumnInfo& Info(int column)
{
    return ResultsColumns[static_cast<std::size_t>(column)];
}

std::string InputsText(const TCompareInputs& inputs, const TResultsUnits& units)
{
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const int c = ResultsInputColumns[i];
        text += (i ? ", " : "") + std::string(Info(c).Name) + " " + Fixed(inputs[i], units.Decimals(c));
    }
    return text;
}

// A CSV column's name; with its unit when the units are named, as the results file's header has it.
std::string CsvName(const std::string& name, int column, const TResultsUnits& units)
{
    return units.Named ? name + " [" + units.Label(column) + "]" : name;
}

const char* StatusText(TComparedStatus status)
{
    switch (status) {
    case TComparedStatus::Within: return "within";
    case TComparedStatus::Outside: return "outside";
    case TComparedStatus::FailedA: return "failed in A";
    case TComparedStatus::FailedB: return "failed in B";
    case TComparedStatus::FailedBoth: return "failed in both";
    }
    return "";
}

std::string Csv(const TResultsComparison& comparison, const TResultsUnits& units)
{
    std::string text;
    for (int c : ResultsInputColumns)
        text += CsvName(std::string(Info(c).Name), c, units) + ",";
    for (int c : ResultsOutputColumns)
        text += CsvName("d" + std::string(Info(c).Name), c, units) + ",";
    text += "status\r\n";
    for (const TComparedPoint& point : comparison.Points) {
        for (std::size_t i = 0; i < point.Inputs.size(); ++i)
            text += Fixed(point.Inputs[i], units.Decimals(ResultsInputColumns[i])) + ",";
        const bool rated = point.Status == TComparedStatus::Within || point.Status == TComparedStatus::Outside;
        // A failed point's zeros are no values, so neither is a difference taken from them.
        for (int c : ResultsOutputColumns) {
            const double d = point.Difference[static_cast<std::size_t>(c)];
            text += (!rated ? "" : std::isfinite(d) ? Fixed(d, units.Decimals(c) + 2) : Overflow) + std::string(",");
        }
        text += std::string(StatusText(point.Status)) + "\r\n";
    }
    return text;
}

std::string Table(const TResultsComparison& comparison, const TCompareTolerances& tolerances, const TResultsUnits& units)
{
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%-6s %-6s %12s %12s %10s %10s %12s %8s  %s\n", "column", "unit", "max abs", "mean abs",
                  "max rel %", "mean rel %", "tolerance", "outside", "largest at");
    text += line;
    for (int c : ResultsOutputColumns) {
        const TResultsColumnInfo& info = Info(c);
        const int decimals = units.Decimals(c);
        const TColumnDifference& d = comparison.Columns[static_cast<std::size_t>(c)];
        const auto& tol = tolerances[static_cast<std::size_t>(c)];
        const std::string tolerance = !tol ? "exact" : tol->Percent ? Cell(tol->Limit, 3, 11) + "%" : Cell(tol->Limit, decimals + 2, 12);
        // printf pads bytes, and a unit such as "°C" is one character in two.
        std::string unit = units.Label(c);
        std::size_t width = 0;
        for (unsigned char ch : units.Label(c))
            width += (ch & 0xC0) != 0x80;
        unit += std::string(width < 6 ? 6 - width : 0, ' ');
        std::snprintf(line, sizeof line, "%-6s %s %12s %12s %10s %10s %12s %8lld  ", std::string(info.Name).c_str(),
                      unit.c_str(), Cell(d.MaxAbs, decimals + 2, 12).c_str(), Cell(d.MeanAbs, decimals + 2, 12).c_str(),
                      d.RelPoints ? Cell(d.MaxRel * 100, 3, 10).c_str() : "-", d.RelPoints ? Cell(d.MeanRel * 100, 3, 10).c_str() : "-",
                      tolerance.c_str(), static_cast<long long>(d.Outside));
        // The point's inputs close the line, as long as they are.
        text += line + (d.MaxAbs > 0 ? InputsText(d.MaxAbsAt, units) : "-") + "\n";
    }
    return text;
}

// The file's line of its row-th results line (from 0), read again: only a refusal needs it.
std::int64_t LineOfRow(const std::string& file, std::size_t row)
{
    std::int64_t line = 0;
    std::size_t rows = 0;
    ReadResultsFile(file, [&](const TResultsRow&, std::int64_t at) {
        if (rows++ == row)
            line = at;
    });
    return line;
}

// A regression check passes only on what both files say: a line that is not a results line could
// hide any change, so it is refused rather than left out. A failed point is a results line.
void RefuseSkipped(const std::string& label, const std::string& file, std::int64_t rows, std::int64_t skipped,
                   std::int64_t firstLine, const std::string& firstText)
{
    if (rows == 0)
        throw std::invalid_argument(file + " holds no results lines (ten numbers a line)");
    if (skipped > 0)
        throw std::invalid_argument(label + " " + file + ", line " + std::to_string(firstLine) +
                                    ": not a results line (ten finite numbers): \"" + firstText + "\"" +
                                    (skipped > 1 ? " (" + std::to_string(skipped) + " such lines in all)" : ""));
}

int Compare(const std::string& fileA, const std::string& fileB, const TOptions& options)
{
    const std::optional<std::string> csv = options.OutputGiven ? std::optional(options.Output) : std::nullopt;
    if (csv && *csv != "-" && (SameFile(fileA, *csv) || SameFile(fileB, *csv)))
        throw std::invalid_argument("-o " + *csv + " is one of the files compared; the differences go to another file");
    // Without unit options, A's units: comparing a file with itself changes nothing.
    TComparedFiles files;
    try {
        files = CompareResultsFiles(fileA, fileB, options.Units, options.Tolerances, csv.has_value(), ReadWorkers(options),
                                    TCompareMethod::Auto, options.FileUnits);
    } catch (const EDuplicatePoint& e) {
        const std::string& file = e.InB ? fileB : fileA;
        throw std::invalid_argument(std::string(e.InB ? "B " : "A ") + file + ": lines " + std::to_string(LineOfRow(file, e.First)) +
                                    " and " + std::to_string(LineOfRow(file, e.Second)) +
                                    " are the same point (Vfi, DBi, WBi and te); a results file rates each point once");
    }
    const TResultsComparison& comparison = files.Comparison;
    const TResultsUnits& units = files.Reporting;
    RefuseSkipped("A", fileA, comparison.RowsA, files.SkippedA, files.FirstSkippedLineA, files.FirstSkippedTextA);
    RefuseSkipped("B", fileB, comparison.RowsB, files.SkippedB, files.FirstSkippedLineB, files.FirstSkippedTextB);
    RefuseUnknownUnits("A " + fileA, files.HeaderA, options.FileUnits);
    RefuseUnknownUnits("B " + fileB, files.HeaderB, options.FileUnits);
    if (comparison.Shared == 0)
        throw std::invalid_argument(fileA + " and " + fileB + " have no point in common (no line of the same Vfi, DBi, WBi and te)");

    std::string report = "A " + fileA + ": " + std::to_string(comparison.RowsA) + " points; B " + fileB + ": " +
                         std::to_string(comparison.RowsB) + " points; " + std::to_string(comparison.Shared) + " shared";
    if (comparison.OnlyA || comparison.OnlyB)
        report += " (" + std::to_string(comparison.OnlyA) + " only in A and " + std::to_string(comparison.OnlyB) +
                  " only in B left out)";
    report += "\n";
    if (comparison.FailedA || comparison.FailedB || comparison.FailedBoth)
        report += "failed points, left out of the figures: " + std::to_string(comparison.FailedA) + " in A only, " +
                  std::to_string(comparison.FailedB) + " in B only, " + std::to_string(comparison.FailedBoth) + " in both\n";
    report += "differences B - A over " + std::to_string(comparison.Compared) + " points rated in both:\n\n" +
              Table(comparison, options.Tolerances, units) + "\n";
    report += comparison.PointsOutside == 0
                  ? "all " + std::to_string(comparison.Shared) + " shared points within the tolerances\n"
                  : std::to_string(comparison.PointsOutside) + " of " + std::to_string(comparison.Shared) +
                        " shared points outside the tolerances" +
                        (comparison.FailedA || comparison.FailedB ? " (a point failed on one side only counts)" : "") + "\n";
    const int status = comparison.PointsOutside == 0 ? 0 : 1;

    if (csv && *csv == "-") {
        const std::string text = Csv(comparison, units);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputs(report.c_str(), stderr);
        return status;
    }
    std::fputs(report.c_str(), stdout);
    if (csv) {
        if (const int failed = SaveReport(*csv, Csv(comparison, units), "differences"))
            return failed;
        std::fprintf(stderr, "Differences at %lld points written to %s\n", static_cast<long long>(comparison.Shared), csv->c_str());
    }
    return status;
}

} // namespace

int RunCompare(const TOptions& options)
{
    try {
        return Compare(options.Compare->front(), options.Compare->back(), options);
    } catch (const EResultsReadError& e) {
        std::fprintf(stderr, "koru-sweep: --compare: %s\n", e.what());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "koru-sweep: --compare: %s\n", e.what());
    }
    return 2;
}
