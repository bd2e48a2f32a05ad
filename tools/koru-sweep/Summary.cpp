/*
 * Boils a results file down to one row of figures per column and shows them as an aligned table or
 * as CSV. RunSummary unpacks the options and turns the errors it catches into status 2; Summarise
 * reads the file, refuses what cannot be summarised, converts the figures to the units asked for
 * and picks the output. Rows turns the figures into text cells once, heading first, and both Csv
 * and Table print those same cells, so Table relies on the cell order that Rows sets.
 */
#include "Summary.h"

#include "ReportFile.h"
#include "results/ResultsReader.h"
#include "results/ResultsSummary.h"
#include "study/WorkerCount.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

using TCells = std::vector<std::string>;

// std::to_chars never looks at the locale, so the CSV reads back everywhere.
std::string Fixed(double value, int decimals)
{
    // NaN marks a figure that does not exist; the empty cell stays empty in the CSV, and Table
    // decides whether to show a dash.
    if (std::isnan(value))
        return {};
    // The largest double has 309 digits before the point, so sign and point still leave 89 places
    // for decimals.
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

// Characters on screen: the units are UTF-8 ("°C"), one character in two bytes.
std::size_t Width(const std::string& text)
{
    std::size_t width = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "°C" is C2 B0 43, of
    // which B0 is skipped, giving 2.
    for (unsigned char c : text)
        width += (c & 0xC0) != 0x80;
    return width;
}

// The heading is row 0, so results column c is row c + 1. Five fixed cells come first, then a
// Pearson and Spearman pair for each varied input, in the same order in the heading and below it.
std::vector<TCells> Rows(const TResultsSummary& summary, const TResultsUnits& units)
{
    std::vector<TCells> rows;
    TCells head{"column", "unit", "min", "mean", "max"};
    for (int input : summary.VariedInputs) {
        const std::string name(ResultsColumns[static_cast<std::size_t>(input)].Name);
        head.push_back("pearson_" + name);
        head.push_back("spearman_" + name);
    }
    rows.push_back(head);
    for (std::size_t c = 0; c < ResultsColumns.size(); ++c) {
        const int column = static_cast<int>(c);
        const int decimals = units.Decimals(column);
        const TColumnStats& s = summary.Columns[c];
        // The mean falls between the steps of the values, so it gets two more decimals: with one
        // decimal, a minimum of 20.0 goes with a mean of 22.375.
        TCells row{std::string(ResultsColumns[c].Name), units.Label(column), Fixed(s.Min, decimals),
                   Fixed(s.Mean, decimals + 2), Fixed(s.Max, decimals)};
        // v is the place in VariedInputs, not the input's column number.
        for (std::size_t v = 0; v < summary.VariedInputs.size(); ++v) {
            row.push_back(Fixed(summary.Pearson[v][c], 4));
            row.push_back(Fixed(summary.Spearman[v][c], 4));
        }
        rows.push_back(row);
    }
    return rows;
}

std::string Csv(const std::vector<TCells>& rows)
{
    std::string text;
    for (const TCells& row : rows) {
        // Cells are joined without quoting, so names and unit labels must hold no comma, quote or
        // line break.
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? "," : "") + row[i];
        text += "\r\n";
    }
    return text;
}

std::string Table(const std::vector<TCells>& rows)
{
    // Needs at least one row, and no row longer than the heading.
    std::vector<std::size_t> widths(rows.front().size());
    for (const TCells& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            // A result that does not vary has no correlation; the inputs have none with themselves.
            std::string cell = rows[r][i];
            // Cells from 5 on are correlations, and row r describes column r - 1. The dash is put
            // in after the widths were measured; it fits because the heading above it is longer.
            if (cell.empty() && i >= 5 && !IsResultsInput(static_cast<int>(r) - 1))
                cell = "-";
            const std::string pad(widths[i] - Width(cell), ' ');
            // Names to the left, numbers to the right.
            line += (i ? "  " : "") + (i < 2 ? cell + pad : pad + cell);
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

std::filesystem::path PathOf(const std::string& utf8)
{
    // A path made from char8_t is read as UTF-8 on every platform, not in the local code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

unsigned ReadWorkers(const TOptions& options)
{
    // Clamped while still signed, so that a zero or negative count becomes 1 and not a huge
    // unsigned number; 200 becomes 64.
    return static_cast<unsigned>(std::clamp<std::int64_t>(options.Jobs.value_or(DefaultWorkerCount().Count), 1, 64));
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // The error_code form does not throw: an output file that does not exist yet simply counts as
    // a different file.
    return std::filesystem::equivalent(PathOf(a), PathOf(b), ec) && !ec;
}

void RefuseUnknownUnits(const std::string& file, bool header, const std::optional<TResultsUnits>& fileUnits)
{
    if (!header && !fileUnits)
        throw std::invalid_argument(file + " has no header line to name its units (a shard written without "
                                           "--shard-header); say which with --file-units si or --file-units ip");
}

namespace {

int Summarise(const std::string& file, const std::optional<std::string>& csv, const std::optional<TResultsUnits>& asked,
              const std::optional<TResultsUnits>& fileUnits, unsigned workers)
{
    // A header of unknown units is refused by the reader (EResultsReadError).
    TResultsReadStats stats;
    TResultsSummary summary = SummariseResultsFile(file, workers, stats, fileUnits);
    // Only the read tells whether there was a header, and stats.Units must not be used below
    // before this check.
    RefuseUnknownUnits(file, stats.HeaderSeen, fileUnits);
    // Tested before the failed points: with no rows, 0 == 0 would report that every point failed.
    if (stats.Rows == 0)
        throw std::invalid_argument(file + " holds no results lines (ten numbers a line)");
    if (stats.Skipped > 0)
        std::fprintf(stderr, "koru-sweep: %lld lines of %s are not results lines and are left out (the first is line %lld)\n",
                     static_cast<long long>(stats.Skipped), file.c_str(), static_cast<long long>(stats.FirstSkippedLine));
    // A failed point's zeros are no values: a minimum of 0 kW, or an echoed DBi as the largest
    // DBo, would be figures of no coil.
    if (stats.Failed == stats.Rows) {
        std::fprintf(stderr, "koru-sweep: --summary: no point of %s was rated: all %lld are failed points (the engine's zeros "
                             "for ma, Qt and Qs), so there is nothing to summarise\n",
                     file.c_str(), static_cast<long long>(stats.Rows));
        // Status 1, not 2: the file was readable, but none of its points was rated.
        return 1;
    }
    if (stats.Failed > 0)
        std::fprintf(stderr, "koru-sweep: %lld failed points of %s (the engine's zeros for ma, Qt and Qs) are left out of every "
                             "figure (the first is line %lld)\n",
                     static_cast<long long>(stats.Failed), file.c_str(), static_cast<long long>(stats.FirstFailedLine));
    // The correlations do not change with the units: each is a scale and an offset.
    const TResultsUnits units = asked.value_or(stats.Units);
    for (int c = 0; c < ResultsColumnCount; ++c) {
        TColumnStats& s = summary.Columns[static_cast<std::size_t>(c)];
        const int from = stats.Units.Index[static_cast<std::size_t>(c)], to = units.Index[static_cast<std::size_t>(c)];
        // The mean converts like a single value because the conversion is linear: 10 and 20 °C
        // average 15 °C, which is 59 °F, also the average of 50 and 68 °F.
        s = {ConvertResultsValue(c, s.Min, from, to), ConvertResultsValue(c, s.Mean, from, to), ConvertResultsValue(c, s.Max, from, to)};
    }
    const std::vector<TCells> rows = Rows(summary, units);

    if (!csv) {
        std::string inputs;
        for (int input : summary.VariedInputs)
            inputs += (inputs.empty() ? "" : ", ") + std::string(ResultsColumns[static_cast<std::size_t>(input)].Name);
        const std::string failed =
            stats.Failed ? " rated (" + std::to_string(stats.Failed) + " failed points left out)" : std::string();
        // The joined text is a temporary that lives until printf returns, so its c_str() is valid
        // here.
        std::printf("%s: %lld points%s; %s\n\n%s", file.c_str(), static_cast<long long>(summary.Rows), failed.c_str(),
                    inputs.empty() ? "no input varies, so there are no correlations"
                                   : ("varied inputs " + inputs + "; Pearson's and Spearman's correlations with each").c_str(),
                    Table(rows).c_str());
        return 0;
    }
    const std::string text = Csv(rows);
    // Must come before SaveReport, which would write over the file just read.
    if (SameFile(file, *csv))
        throw std::invalid_argument("-o " + *csv + " is the results file itself; the summary goes to another file");
    if (*csv == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (const int status = SaveReport(*csv, text, "summary"))
        return status;
    std::fprintf(stderr, "Summary of %s (%lld points rated) written to %s\n", file.c_str(), static_cast<long long>(summary.Rows),
                 csv->c_str());
    return 0;
}

} // namespace

int RunSummary(const TOptions& options)
{
    try {
        // The caller must have checked that Summary is set. OutputGiven, not the content of
        // Output, chooses between table and CSV.
        return Summarise(*options.Summary, options.OutputGiven ? std::optional(options.Output) : std::nullopt, options.Units,
                         options.FileUnits, ReadWorkers(options));
    } catch (const EResultsReadError& e) {
        std::fprintf(stderr, "koru-sweep: --summary: %s\n", e.what());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "koru-sweep: --summary: %s\n", e.what());
    }
    return 2;
}
