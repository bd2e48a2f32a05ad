#pragma once
// What a results file says about its inputs: each column's minimum, mean and maximum, and how
// strongly each input that varies goes with each result (Pearson's correlation of the values and
// Spearman's of their ranks), as a sampling study reports it.
#include "results/ResultsFormat.h"
#include "results/ResultsUnits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The columns the engine works out, as opposed to the inputs a sweep sets.
inline constexpr std::array<int, 6> ResultsOutputColumns{rcMa, rcQai, rcQt, rcQs, rcDBo, rcWBo};

struct TColumnStats {
    double Min = 0, Mean = 0, Max = 0;
};

struct TResultsSummary {
    std::int64_t Rows = 0;
    std::array<TColumnStats, ResultsColumnCount> Columns{};
    // The input columns whose values are not all the same, in file order.
    std::vector<int> VariedInputs;
    // [v][c]: the correlation of VariedInputs[v] with column c, for the result columns; NaN for the
    // input columns and where a result does not vary.
    std::vector<std::array<double, ResultsColumnCount>> Pearson, Spearman;
};

TResultsSummary SummariseResults(const std::vector<std::array<double, ResultsColumnCount>>& rows);

// Pearson's correlation; NaN when either has fewer than two different values.
double PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y);
// Ranks from 1, equal values sharing the average of the ranks they take.
std::vector<double> AverageRanks(const std::vector<double>& x);
// Spearman's rank correlation: Pearson's of the average ranks.
double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y);

struct TResultsReadStats;

// The summary of a results file, read once in blocks by `workers` and never held whole: minimum,
// mean and maximum as the rows go by, and Pearson's correlations, both from exact integer sums of
// the values scaled by their columns' decimals, so that neither `workers` nor where the blocks
// fall changes a digit (a column with more decimals than its header's falls back to co-moments
// joined by Chan's update); Spearman's from each column's ranks. For the
// ranks it keeps each column's values in the narrowest type that holds them exactly: integers
// scaled by the column's written decimals, 2 or 4 bytes a value for a sweep's file. Failed points
// are left out; the figures are in the file's units: its header's, or `headerless` for a file
// without one (then also in stats.Units). Raises EResultsReadError as the reader does.
TResultsSummary SummariseResultsFile(const std::string& path, unsigned workers, TResultsReadStats& stats,
                                     const std::optional<TResultsUnits>& headerless = std::nullopt);
