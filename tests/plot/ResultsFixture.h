#pragma once
// Results files as a sweep writes them, for nested loops over the given inputs (outermost
// first). The outputs are simple functions of the inputs, so that every line differs.
#include "plot/ResultsReader.h"
#include "sweep/SweepRun.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using TLoops = std::vector<std::pair<int, std::vector<double>>>;

inline TResultsRow FixtureRow(double vfi, double dbi, double wbi, double te)
{
    const double qt = 10 + 3 * vfi + 0.5 * dbi + 0.25 * wbi - 0.2 * te;
    return {0.3 * vfi, 0.25 * vfi, vfi, dbi, wbi, te, qt, 0.7 * qt, dbi - 10, wbi - 5};
}

inline std::vector<TResultsRow> FixtureRows(const TLoops& loops)
{
    std::vector<TResultsRow> rows;
    std::array<double, ResultsColumnCount> at{0, 0, 3.0, 27.0, 19.0, 6.0};
    const auto walk = [&](auto&& self, std::size_t level) -> void {
        if (level == loops.size()) {
            rows.push_back(FixtureRow(at[rcVfi], at[rcDBi], at[rcWBi], at[rcTe]));
            return;
        }
        for (double v : loops[level].second) {
            at[loops[level].first] = v;
            self(self, level + 1);
        }
    };
    walk(walk, 0);
    return rows;
}

inline std::string FixtureText(const std::vector<TResultsRow>& rows)
{
    std::string text(ResultsHeader);
    char line[MaxResultsLine];
    for (const TResultsRow& row : rows)
        text.append(line, FormatResultsLine(row, line));
    return text;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
