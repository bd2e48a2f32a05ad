/*
 * Works out, before a sweep runs, which shard it covers and how large its results file will be.
 * ParseShard reads both halves of K/N through ParsePositive, so either number is held to the same
 * rules and error texts. EstimateResultsSize measures sample lines and scales up their mean
 * length, and SizeText makes a byte count readable.
 */
#include "Plan.h"

#include "results/ResultsFormat.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

std::int64_t ParsePositive(std::string_view text, std::int64_t max)
{
    // One "+" is taken, as before every other number; std::from_chars takes none.
    const std::string_view digits = text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-' ? text.substr(1) : text;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too long for 64 bits still leaves ptr behind its last digit, so it passes here and
    // is told below as out of range. A tail, as in "12x", stops ptr early and fails.
    if (digits.empty() || ptr != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw std::invalid_argument("\"" + std::string(text) + "\" is not a whole number");
    if (ec == std::errc::result_out_of_range || value < 1 || value > max)
        throw std::invalid_argument("\"" + std::string(text) + "\" is not from 1 to " + std::to_string(max));
    return value;
}

TShard ParseShard(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(text) + "\" is not K/N");
    constexpr std::int64_t MaxShards = 1'000'000'000;
    TShard shard;
    shard.Count = ParsePositive(text.substr(slash + 1), MaxShards);
    shard.Index = ParsePositive(text.substr(0, slash), MaxShards);
    if (shard.Index > shard.Count)
        throw std::invalid_argument("shard " + std::to_string(shard.Index) + " of " + std::to_string(shard.Count) +
                                    " does not exist; K runs from 1 to N");
    return shard;
}

double EstimateResultsSize(const TSweepGrid& grid, const TKoruCoil& coil, std::int64_t first, std::int64_t last,
                           bool header, std::int64_t samples, const TPointCalculation& calculation)
{
    const double headerBytes = !header ? 0.0 : static_cast<double>(grid.Units() ? grid.Units()->Header().size() : ResultsHeader.size());
    const std::int64_t points = last - first;
    if (points <= 0)
        return headerBytes;
    const std::int64_t n = std::min(points, samples);
    double bytes = 0;
    // The offset is points * j / n rounded down, split so that points * j cannot overflow. With 10
    // points and n = 4 the offsets are 0, 2, 5 and 7.
    for (std::int64_t j = 0; j < n; ++j)
        bytes += static_cast<double>(LineAtPoint(grid, coil, first + (points / n) * j + (points % n) * j / n, calculation).size());
    return headerBytes + bytes / static_cast<double>(n) * static_cast<double>(points);
}

std::string SizeText(double bytes)
{
    static const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    // 11,300,000 bytes are divided twice and give "11.3 MB"; the bound on unit keeps the index
    // inside the table.
    while (bytes >= 1000.0 && unit < 5) {
        bytes /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}
