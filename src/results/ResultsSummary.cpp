#include "results/ResultsSummary.h"

#include "results/ResultsReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <variant>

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

namespace {

// The running moments of the rated rows of one piece, or of several joined.
struct TMoments {
    std::int64_t N = 0;
    std::array<double, ResultsColumnCount> Min{}, Max{}, Mean{}, M2{};
    // Co-moments of each input with each column: sum of (x - mean x)(y - mean y).
    std::array<std::array<double, ResultsColumnCount>, ResultsInputColumns.size()> C{};

    // The rows of one piece, in two passes over them: the means first, then the deviations from
    // them, which is as stable as Welford's update without its division a value.
    template <class TRows, class TRated>
    void AddPiece(const TRows& rows, TRated rated)
    {
        TMoments piece;
        std::array<double, ResultsColumnCount> sum{};
        for (const auto& row : rows) {
            if (!rated(row))
                continue;
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (piece.N == 0 || row[c] < piece.Min[c])
                    piece.Min[c] = row[c];
                if (piece.N == 0 || row[c] > piece.Max[c])
                    piece.Max[c] = row[c];
                sum[c] += row[c];
            }
            ++piece.N;
        }
        if (piece.N == 0)
            return;
        for (std::size_t c = 0; c < sum.size(); ++c)
            piece.Mean[c] = sum[c] / static_cast<double>(piece.N);
        for (const auto& row : rows) {
            if (!rated(row))
                continue;
            std::array<double, ResultsColumnCount> d{};
            for (std::size_t c = 0; c < row.size(); ++c) {
                d[c] = row[c] - piece.Mean[c];
                piece.M2[c] += d[c] * d[c];
            }
            for (std::size_t i = 0; i < ResultsInputColumns.size(); ++i) {
                const double dx = d[static_cast<std::size_t>(ResultsInputColumns[i])];
                for (std::size_t c = 0; c < row.size(); ++c)
                    piece.C[i][c] += dx * d[c];
            }
        }
        Join(piece);
    }

    void Join(const TMoments& other)
    {
        if (other.N == 0)
            return;
        if (N == 0) {
            *this = other;
            return;
        }
        const double na = static_cast<double>(N), nb = static_cast<double>(other.N), n = na + nb;
        std::array<double, ResultsColumnCount> delta{};
        for (std::size_t c = 0; c < delta.size(); ++c)
            delta[c] = other.Mean[c] - Mean[c];
        for (std::size_t i = 0; i < ResultsInputColumns.size(); ++i) {
            const double dx = delta[static_cast<std::size_t>(ResultsInputColumns[i])];
            for (std::size_t c = 0; c < delta.size(); ++c)
                C[i][c] += other.C[i][c] + dx * delta[c] * na * nb / n;
        }
        for (std::size_t c = 0; c < delta.size(); ++c) {
            Min[c] = std::min(Min[c], other.Min[c]);
            Max[c] = std::max(Max[c], other.Max[c]);
            M2[c] += other.M2[c] + delta[c] * delta[c] * na * nb / n;
            Mean[c] += delta[c] * nb / n;
        }
        N += other.N;
    }
};

// One column's values kept for its ranks, in the narrowest of int16, int32 and int64 that holds
// them as integers scaled by the column's decimals, or as doubles when a value has more decimals.
class TExactColumn {
public:
    explicit TExactColumn(int decimals) : FScale(std::pow(10.0, decimals)) {}

    // What a value needs: 0 int16, 1 int32, 2 int64, 3 double.
    int Need(double v) const
    {
        const double product = v * FScale;
        if (!(std::fabs(product) < 9e15))
            return 3;
        const double scaled = static_cast<double>(Nearest(product));
        if (scaled / FScale != v)
            return 3;
        return scaled >= INT16_MIN && scaled <= INT16_MAX ? 0 : scaled >= INT32_MIN && scaled <= INT32_MAX ? 1 : 2;
    }
    int Kind() const { return static_cast<int>(FValues.index()); }
    void Reserve(std::size_t n)
    {
        std::visit([n](auto& values) { values.reserve(n); }, FValues);
    }
    // Widens to hold values of `kind`, and room for n values in all.
    void Prepare(int kind, std::size_t n)
    {
        if (kind > Kind())
            Widen(kind);
        std::visit([n](auto& values) { values.resize(n); }, FValues);
    }
    void Set(std::size_t i, double v)
    {
        std::visit(
            [&](auto& values) {
                using T = typename std::decay_t<decltype(values)>::value_type;
                if constexpr (std::is_same_v<T, double>)
                    values[i] = v;
                else
                    values[i] = static_cast<T>(Nearest(v * FScale));
            },
            FValues);
    }
    std::size_t Bytes() const
    {
        return std::visit([](const auto& values) { return values.size() * sizeof(values[0]); }, FValues);
    }
    // Each value's rank doubled, less n + 1: ranks from 1, ties sharing their average, centred, in
    // integers. Columns of integers in a narrow range are counted, the others sorted.
    // `counts` is room for the counting, kept from column to column: a fresh table each time would
    // be zeroed and faulted in again.
    template <class TUse>
    void CentredRanks(TUse use, std::vector<std::int32_t>& counts) const
    {
        std::visit([&](const auto& values) { Ranks(values, use, counts); }, FValues);
    }

private:
    void Widen(int kind)
    {
        auto copy = [this](auto& to) {
            std::visit([&to](const auto& from) {
                to.reserve(from.capacity());
                to.assign(from.begin(), from.end());
            }, FValues);
        };
        switch (kind) {
        case 1: { std::vector<std::int32_t> to; copy(to); FValues = std::move(to); break; }
        case 2: { std::vector<std::int64_t> to; copy(to); FValues = std::move(to); break; }
        default: {
            std::vector<double> to;
            std::visit([&](const auto& from) {
                to.reserve(from.capacity());
                to.resize(from.size());
                for (std::size_t i = 0; i < from.size(); ++i)
                    to[i] = static_cast<double>(from[i]) / FScale;
            }, FValues);
            FValues = std::move(to);
        }
        }
    }

    template <class T, class TUse>
    static void Ranks(const std::vector<T>& values, TUse use, std::vector<std::int32_t>& table)
    {
        const std::int64_t n = static_cast<std::int64_t>(values.size());
        if (n == 0)
            return;
        if constexpr (std::is_integral_v<T>) {
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(*hi) - *lo);
            if (range < (std::uint64_t{1} << 22) || range < static_cast<std::uint64_t>(n)) {
                // Counting: a value's doubled average rank is 2 * (values below) + (its count) + 1,
                // which less n + 1 lies within +-n, below 2^30.
                const T base = *lo;
                table.assign(range + 1, 0);
                for (T v : values)
                    ++table[static_cast<std::size_t>(v - base)];
                std::int64_t below = 0;
                for (std::int32_t& entry : table) {
                    const std::int64_t count = entry;
                    entry = static_cast<std::int32_t>(2 * below + count + 1 - (n + 1));
                    below += count;
                }
                use([&](std::size_t i) { return table[static_cast<std::size_t>(values[i] - base)]; });
                return;
            }
        }
        std::vector<std::uint32_t> order(values.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
        std::vector<std::int64_t> ranks(values.size());
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && values[order[j]] == values[order[i]])
                ++j;
            // Places i .. j-1 hold ranks i+1 .. j: doubled, their average is i + 1 + j.
            for (std::size_t k = i; k < j; ++k)
                ranks[order[k]] = static_cast<std::int64_t>(i + 1 + j) - (n + 1);
            i = j;
        }
        use([&](std::size_t i) { return ranks[i]; });
    }

    // Rounds half away from zero, as llround, inline: a scaled value is within 1e-6 of its integer.
    static std::int64_t Nearest(double x) { return static_cast<std::int64_t>(x + (x >= 0 ? 0.5 : -0.5)); }

    double FScale;
    std::variant<std::vector<std::int16_t>, std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>> FValues;
};

// A piece's values as integers scaled by their columns' written decimals, summed exactly: the
// mean and Pearson's correlations from them do not depend on where the pieces were cut (--jobs,
// the blocks, a last line with or without its line end), as Chan's update of doubles does.
// GCC's and Clang's 128-bit integer; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef __int128 TInt128;

struct TExactSums {
    static constexpr std::size_t Inputs = ResultsInputColumns.size();
    // Per column: 0 to 1 int32 values (squares and products exact too), 2 int64 values (the sum
    // exact), 3 a value with more decimals than the column's (nothing exact).
    std::array<int, ResultsColumnCount> Need{};
    std::array<TInt128, ResultsColumnCount> Sum{}, Squares{};
    std::array<std::array<TInt128, ResultsColumnCount>, Inputs> Cross{};

    void Add(const TResultsRow& row, const std::array<double, ResultsColumnCount>& scale)
    {
        std::array<std::int64_t, ResultsColumnCount> v{};
        for (std::size_t c = 0; c < row.size(); ++c) {
            const double product = row[c] * scale[c];
            if (!(std::fabs(product) < 9e15)) {
                Need[c] = 3;
                continue;
            }
            v[c] = static_cast<std::int64_t>(product + (product >= 0 ? 0.5 : -0.5));
            if (static_cast<double>(v[c]) / scale[c] != row[c]) {
                Need[c] = 3;
                continue;
            }
            const bool narrow = v[c] >= INT32_MIN && v[c] <= INT32_MAX;
            Need[c] = std::max(Need[c], narrow ? 0 : 2);
            Sum[c] += v[c];
            if (narrow)
                Squares[c] += v[c] * v[c];
        }
        for (std::size_t i = 0; i < Inputs; ++i) {
            const auto x = static_cast<std::size_t>(ResultsInputColumns[i]);
            if (Need[x] > 1)
                continue;
            for (std::size_t c = 0; c < row.size(); ++c)
                if (Need[c] <= 1)
                    Cross[i][c] += v[x] * v[c];
        }
    }
    void Join(const TExactSums& other)
    {
        for (std::size_t c = 0; c < Sum.size(); ++c) {
            Need[c] = std::max(Need[c], other.Need[c]);
            Sum[c] += other.Sum[c];
            Squares[c] += other.Squares[c];
            for (std::size_t i = 0; i < Inputs; ++i)
                Cross[i][c] += other.Cross[i][c];
        }
    }
};

} // namespace

TResultsSummary SummariseResultsFile(const std::string& path, unsigned workers, TResultsReadStats& stats,
                                     const std::optional<TResultsUnits>& headerless)
{
    TResultsBlockReadAhead reader(path, workers);
    TMoments all;
    TExactSums exact;
    std::array<double, ResultsColumnCount> scale{};
    std::vector<TExactColumn> columns;
    std::size_t kept = 0;
    while (reader.Next()) {
        if (columns.empty()) {
            // Room for the whole file at the first block's bytes a row, and a little over: columns
            // grown block by block would be copied over and over. Room never written is never made resident.
            std::error_code error;
            const auto bytes = std::filesystem::file_size(path, error);
            const double rows = static_cast<double>(reader.Stats().Rows), parsed = static_cast<double>(reader.BytesParsed());
            const std::size_t room =
                error || rows == 0 ? 0 : static_cast<std::size_t>(static_cast<double>(bytes) * rows / parsed * 1.02) + 1024;
            const TResultsUnits& units = !reader.Stats().HeaderSeen && headerless ? *headerless : reader.Stats().Units;
            for (int c = 0; c < ResultsColumnCount; ++c) {
                scale[static_cast<std::size_t>(c)] = std::pow(10.0, units.Decimals(c));
                columns.emplace_back(units.Decimals(c));
                columns.back().Reserve(room);
            }
        }
        const auto& pieces = reader.Pieces();
        std::vector<TMoments> moments(pieces.size());
        std::vector<std::array<int, ResultsColumnCount>> needs(pieces.size());
        std::vector<TExactSums> sums(pieces.size());
        RunOnWorkers(static_cast<unsigned>(pieces.size()), [&](unsigned w) {
            needs[w].fill(0);
            moments[w].AddPiece(pieces[w].Rows, [](const TResultsRow& row) { return !IsFailedPoint(row); });
            for (const TResultsRow& row : pieces[w].Rows) {
                if (IsFailedPoint(row))
                    continue;
                for (std::size_t c = 0; c < row.size(); ++c)
                    needs[w][c] = std::max(needs[w][c], columns[c].Need(row[c]));
                sums[w].Add(row, scale);
            }
        });
        for (const TExactSums& piece : sums)
            exact.Join(piece);
        std::vector<std::size_t> at(pieces.size());
        std::size_t n = kept;
        for (std::size_t w = 0; w < pieces.size(); ++w) {
            at[w] = n;
            n += static_cast<std::size_t>(moments[w].N);
            all.Join(moments[w]);
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            int need = 0;
            for (const auto& piece : needs)
                need = std::max(need, piece[c]);
            columns[c].Prepare(need, n);
        }
        RunOnWorkers(static_cast<unsigned>(pieces.size()), [&](unsigned w) {
            std::size_t i = at[w];
            for (const TResultsRow& row : pieces[w].Rows) {
                if (IsFailedPoint(row))
                    continue;
                for (std::size_t c = 0; c < row.size(); ++c)
                    columns[c].Set(i, row[c]);
                ++i;
            }
        });
        kept = n;
    }
    stats = reader.Stats();
    if (!stats.HeaderSeen && headerless)
        stats.Units = *headerless;

    TResultsSummary summary;
    summary.Rows = all.N;
    if (all.N == 0)
        return summary;
    // The nearest double to the exact mean, when every value is its scaled integer.
    for (std::size_t c = 0; c < summary.Columns.size(); ++c)
        summary.Columns[c] = {all.Min[c],
                              exact.Need[c] <= 2 ? static_cast<double>(exact.Sum[c]) / (static_cast<double>(all.N) * scale[c])
                                                 : all.Mean[c],
                              all.Max[c]};
    for (int input : ResultsInputColumns)
        if (all.Min[static_cast<std::size_t>(input)] != all.Max[static_cast<std::size_t>(input)])
            summary.VariedInputs.push_back(input);
    if (summary.VariedInputs.empty())
        return summary;

    // Spearman's: Pearson's of the centred ranks, each output column's ranks taken in turn against
    // those of the varied inputs, which are kept. Sums of integers up to 2^53 stay exact in doubles.
    const std::size_t n = kept;
    // Centred doubled ranks lie within +-n: 4 bytes each up to 2^30 points (a 70 GB file).
    if (n >= (std::size_t{1} << 30))
        throw std::invalid_argument(path + " holds more than 2^30 rated points, more than a summary ranks");
    // The columns' ranks are taken side by side, a column a worker, each with its counting table.
    const std::size_t varied = summary.VariedInputs.size();
    const unsigned rankWorkers = std::max(1u, std::min(workers, static_cast<unsigned>(ResultsOutputColumns.size())));
    std::vector<std::vector<std::int32_t>> counts(rankWorkers);
    std::vector<std::vector<std::int32_t>> inputRanks(varied);
    std::vector<double> inputSquares(varied);
    RunOnWorkers(std::min(rankWorkers, static_cast<unsigned>(varied)), [&](unsigned w) {
        for (std::size_t v = w; v < varied; v += rankWorkers) {
            std::vector<std::int32_t>& ranks = inputRanks[v];
            ranks.reserve(n);
            double squares = 0;
            columns[static_cast<std::size_t>(summary.VariedInputs[v])].CentredRanks([&](auto rankOf) {
                for (std::size_t i = 0; i < n; ++i) {
                    ranks.push_back(static_cast<std::int32_t>(rankOf(i)));
                    squares += static_cast<double>(ranks[i]) * static_cast<double>(ranks[i]);
                }
            }, counts[w]);
            inputSquares[v] = squares;
        }
    });
    summary.Pearson.assign(summary.VariedInputs.size(), {});
    summary.Spearman.assign(summary.VariedInputs.size(), {});
    for (std::size_t v = 0; v < summary.VariedInputs.size(); ++v) {
        summary.Pearson[v].fill(NaN);
        summary.Spearman[v].fill(NaN);
        const std::size_t input = static_cast<std::size_t>(
            std::find(ResultsInputColumns.begin(), ResultsInputColumns.end(), summary.VariedInputs[v]) - ResultsInputColumns.begin());
        for (int c : ResultsOutputColumns) {
            const auto col = static_cast<std::size_t>(c);
            const auto x = static_cast<std::size_t>(summary.VariedInputs[v]);
            double sxx = all.M2[x], syy = all.M2[col], sxy = all.C[input][col];
            // N times the co-moments, in integers: below 2^126 for int32 values and 2^30 points.
            if (exact.Need[x] <= 1 && exact.Need[col] <= 1 && all.N < (std::int64_t{1} << 30)) {
                const TInt128 n = all.N;
                sxx = static_cast<double>(n * exact.Squares[x] - exact.Sum[x] * exact.Sum[x]);
                syy = static_cast<double>(n * exact.Squares[col] - exact.Sum[col] * exact.Sum[col]);
                sxy = static_cast<double>(n * exact.Cross[input][col] - exact.Sum[x] * exact.Sum[col]);
            }
            if (sxx > 0 && syy > 0 && all.Min[col] != all.Max[col])
                summary.Pearson[v][col] = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
        }
    }
    RunOnWorkers(rankWorkers, [&](unsigned w) {
        for (std::size_t o = w; o < ResultsOutputColumns.size(); o += rankWorkers) {
            const auto col = static_cast<std::size_t>(ResultsOutputColumns[o]);
            if (all.Min[col] == all.Max[col])
                continue;
            columns[col].CentredRanks([&](auto rankOf) {
                std::vector<double> products(varied, 0.0);
                double squares = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const double r = static_cast<double>(rankOf(i));
                    squares += r * r;
                    for (std::size_t v = 0; v < varied; ++v)
                        products[v] += r * static_cast<double>(inputRanks[v][i]);
                }
                for (std::size_t v = 0; v < varied; ++v)
                    summary.Spearman[v][col] = std::clamp(products[v] / std::sqrt(squares * inputSquares[v]), -1.0, 1.0);
            }, counts[w]);
        }
    });
    return summary;
}
