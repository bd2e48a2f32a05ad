#pragma once
// Results files as a sweep writes them, for nested loops over the given inputs (outermost
// first). The outputs are simple functions of the inputs, so that every line differs.
#include "results/ResultsReader.h"
#include "results/ResultsFormat.h"

#include <charconv>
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

// The rows as a file in inch-pound units holds them, with the decimals such a file has, converted
// by the published definitions rather than by the units library: 1 lb = 0.45359237 kg,
// 1 ft = 0.3048 m, 1 Btu = 1055.05585262 J, °F = °C × 1.8 + 32.
inline constexpr double KgPerSToLbPerHr = 3600 / 0.45359237;
inline constexpr double M3PerSToCfm = 60 / (0.3048 * 0.3048 * 0.3048);
inline constexpr double MPerSToFpm = 60 / 0.3048;
inline constexpr double KwToMbh = 3.6 / 1.05505585262;
inline constexpr std::array<int, ResultsColumnCount> IpDecimals{0, 2, 1, 2, 2, 2, 3, 3, 2, 2};

inline std::string FixtureTextIp(const std::vector<TResultsRow>& rows)
{
    std::string text = "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], "
                       "DBo [\u00B0F], WBo [\u00B0F]\r\n";
    const auto f = [](double c) { return c * 1.8 + 32; };
    for (const TResultsRow& row : rows) {
        const double ip[] = {row[rcMa] * KgPerSToLbPerHr, row[rcQai] * M3PerSToCfm, row[rcVfi] * MPerSToFpm,
                             f(row[rcDBi]),               f(row[rcWBi]),            f(row[rcTe]),
                             row[rcQt] * KwToMbh,         row[rcQs] * KwToMbh,      f(row[rcDBo]),
                             f(row[rcWBo])};
        for (int c = 0; c < ResultsColumnCount; ++c) {
            char number[64];
            text.append(number, std::to_chars(number, number + sizeof number, ip[c], std::chars_format::fixed, IpDecimals[c]).ptr);
            text += c + 1 < ResultsColumnCount ? ", " : "\r\n";
        }
    }
    return text;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
