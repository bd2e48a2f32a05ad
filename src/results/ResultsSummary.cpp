#include "results/ResultsSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double Mean(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v;
    return sum / static_cast<double>(x.size());
}

} // namespace

double PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() != y.size() || x.size() < 2)
        return NaN;
    // Deviations from the means, not sums of squares, which cancel badly for values far from 0.
    const double mx = Mean(x), my = Mean(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0 || syy == 0)
        return NaN;
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

std::vector<double> AverageRanks(const std::vector<double>& x)
{
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> ranks(x.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && x[order[j]] == x[order[i]])
            ++j;
        // Places i .. j-1 hold ranks i+1 .. j; their average is (i + 1 + j) / 2.
        const double rank = static_cast<double>(i + 1 + j) / 2.0;
        for (std::size_t k = i; k < j; ++k)
            ranks[order[k]] = rank;
        i = j;
    }
    return ranks;
}

double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    return PearsonCorrelation(AverageRanks(x), AverageRanks(y));
}

TResultsSummary SummariseResults(const std::vector<std::array<double, ResultsColumnCount>>& rows)
{
    TResultsSummary summary;
    summary.Rows = static_cast<std::int64_t>(rows.size());
    if (rows.empty())
        return summary;
    std::array<std::vector<double>, ResultsColumnCount> columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c].reserve(rows.size());
        for (const auto& row : rows)
            columns[c].push_back(row[c]);
        const auto [min, max] = std::minmax_element(columns[c].begin(), columns[c].end());
        summary.Columns[c] = {*min, Mean(columns[c]), *max};
    }
    for (int input : ResultsInputColumns)
        if (summary.Columns[static_cast<std::size_t>(input)].Min != summary.Columns[static_cast<std::size_t>(input)].Max)
            summary.VariedInputs.push_back(input);

    std::array<std::vector<double>, ResultsColumnCount> ranks;
    for (int c : ResultsOutputColumns)
        ranks[static_cast<std::size_t>(c)] = AverageRanks(columns[static_cast<std::size_t>(c)]);
    for (int input : summary.VariedInputs) {
        std::array<double, ResultsColumnCount> pearson, spearman;
        pearson.fill(NaN);
        spearman.fill(NaN);
        const std::vector<double> inputRanks = AverageRanks(columns[static_cast<std::size_t>(input)]);
        for (int c : ResultsOutputColumns) {
            const auto col = static_cast<std::size_t>(c);
            pearson[col] = PearsonCorrelation(columns[static_cast<std::size_t>(input)], columns[col]);
            spearman[col] = PearsonCorrelation(inputRanks, ranks[col]);
        }
        summary.Pearson.push_back(pearson);
        summary.Spearman.push_back(spearman);
    }
    return summary;
}
