#include "plot/PlotData.h"

#include "results/ResultsCompare.h"

#include <algorithm>
#include <cmath>

std::vector<int> TResultsInputs::Nesting() const
{
    std::vector<int> columns;
    for (int c : ResultsInputColumns)
        if (Varies(c))
            columns.push_back(c);
    // Ties go to the later column, as the sweep's own default nests them.
    std::stable_sort(columns.begin(), columns.end(), [this](int a, int b) {
        return Changes[a] != Changes[b] ? Changes[a] > Changes[b] : a > b;
    });
    return columns;
}

namespace {

// Whether the rows are a stretch of nested loops, `nesting` innermost first. At each level the
// rows split into passes of that loop: a pass ends where an outer input changes or where the
// input turns back (two outer values that the file's decimals make equal run two passes
// together). In a grid every pass between the first and the last is the same loop: the same
// length from the same first to the same last value; a stopped run or a shard may cut the
// first pass at its start and the last at its end.
// The points of a sampling design or of a list break that at once.
bool IsGridWalk(const std::vector<TResultsRow>& rows, const std::vector<int>& nesting)
{
    for (std::size_t level = 0; level < nesting.size(); ++level) {
        const int c = nesting[level];
        struct TPass {
            std::size_t Length;
            double First, Last;
        };
        std::vector<TPass> passes;
        int direction = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            bool starts = r == 0;
            if (!starts) {
                for (std::size_t outer = level + 1; outer < nesting.size(); ++outer)
                    starts = starts || rows[r][nesting[outer]] != rows[r - 1][nesting[outer]];
                const double previous = rows[r - 1][c];
                const int step = rows[r][c] > previous ? 1 : rows[r][c] < previous ? -1 : 0;
                if (!starts && step != 0) {
                    if (direction != 0 && step != direction)
                        starts = true;
                    else
                        direction = step;
                }
            }
            if (starts) {
                passes.push_back({0, rows[r][c], rows[r][c]});
                direction = 0;
            }
            ++passes.back().Length;
            passes.back().Last = rows[r][c];
        }
        if (passes.size() < 3)
            continue;
        const TPass& model = passes[1];
        for (std::size_t p = 1; p + 1 < passes.size(); ++p)
            if (passes[p].Length != model.Length || passes[p].First != model.First || passes[p].Last != model.Last)
                return false;
        // The first pass may lack its start and the last its end, no more.
        if (passes.front().Length > model.Length || passes.front().Last != model.Last ||
            passes.back().Length > model.Length || passes.back().First != model.First)
            return false;
    }
    return true;
}

} // namespace

TResultsInputs SummarizeInputs(const std::vector<TResultsRow>& rows, bool differences)
{
    TResultsInputs inputs;
    inputs.Differences = differences;
    if (rows.empty())
        return inputs;

    std::int64_t good = 0;
    for (const TResultsRow& row : rows) {
        if (!differences && IsFailedPoint(row)) {
            ++inputs.Failed;
            continue;
        }
        if (good++ == 0) {
            inputs.ConstantValue = row;
            inputs.Constant.fill(true);
            continue;
        }
        for (int c = 0; c < ResultsColumnCount; ++c)
            inputs.Constant[c] = inputs.Constant[c] && row[c] == inputs.ConstantValue[c];
    }
    if (good < 2)
        inputs.Constant.fill(false);

    for (int c : ResultsInputColumns) {
        std::vector<double>& values = inputs.Values[c];
        inputs.First[c] = rows.front()[c];
        values.push_back(rows.front()[c]);
        double last = rows.front()[c];
        for (const TResultsRow& row : rows) {
            const double v = row[c];
            if (v == last)
                continue; // the outer loops' values repeat for long runs
            last = v;
            ++inputs.Changes[c];
            const auto at = std::lower_bound(values.begin(), values.end(), v);
            if (at != values.end() && *at == v)
                continue;
            if (values.size() >= TResultsInputs::MaxValues) {
                inputs.Many[c] = true;
                continue;
            }
            values.insert(at, v);
        }
    }
    inputs.Grid = IsGridWalk(rows, inputs.Nesting());
    return inputs;
}

TPlotChoice DefaultPlotChoice(const std::array<int, 4>& orders, const TResultsInputs& inputs)
{
    std::vector<std::pair<int, int>> byOrder; // (order, column)
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (orders[i] > 0 && inputs.Varies(ResultsInputColumns[i]))
            byOrder.emplace_back(orders[i], ResultsInputColumns[i]);
    std::sort(byOrder.begin(), byOrder.end(), std::greater<>());
    std::vector<int> innermostFirst;
    for (const auto& [order, column] : byOrder)
        innermostFirst.push_back(column);
    if (innermostFirst.empty())
        innermostFirst = inputs.Nesting();

    TPlotChoice choice;
    if (!innermostFirst.empty())
        choice.X = innermostFirst[0];
    if (innermostFirst.size() > 1 && inputs.Grid)
        choice.Series = innermostFirst[1];
    for (int c : ResultsInputColumns)
        if (!inputs.Values[c].empty())
            choice.Hold[c] = inputs.First[c];
    return choice;
}

void FitPlotChoice(TPlotChoice& choice, const TResultsInputs& inputs)
{
    for (int c : ResultsInputColumns) {
        const std::vector<double>& values = inputs.Values[c];
        if (choice.Hold[c] && !std::binary_search(values.begin(), values.end(), *choice.Hold[c]))
            choice.Hold[c] = values.empty() ? std::nullopt : std::optional<double>(inputs.First[c]);
    }
}

int PlotParameter(const TPlotChoice& choice, const TResultsInputs& inputs)
{
    if (IsResultsInput(choice.X))
        return choice.X;
    for (int c : inputs.Nesting())
        if (c != choice.Series)
            return c;
    return -1;
}

bool IsHoldable(int column, const TPlotChoice& choice, const TResultsInputs& inputs)
{
    return inputs.Grid && IsResultsInput(column) && inputs.Varies(column) && column != choice.X && column != choice.Series &&
           column != PlotParameter(choice, inputs);
}

namespace {

// Keeps each bucket's lowest and highest point, and the ends, so that the drawn line keeps its
// envelope: at a few points per pixel column it looks the same as the full line.
void ThinLine(TPlotPiece& piece, std::size_t budget)
{
    const std::size_t n = piece.X.size();
    if (n <= budget)
        return;
    const std::size_t buckets = std::max<std::size_t>(1, budget / 2);
    std::vector<std::size_t> keep;
    keep.reserve(2 * buckets + 2);
    keep.push_back(0);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t from = b * n / buckets;
        const std::size_t to = (b + 1) * n / buckets;
        if (from >= to)
            continue;
        std::size_t lo = from, hi = from;
        for (std::size_t i = from + 1; i < to; ++i) {
            if (piece.Y[i] < piece.Y[lo])
                lo = i;
            if (piece.Y[i] > piece.Y[hi])
                hi = i;
        }
        for (std::size_t i : {std::min(lo, hi), std::max(lo, hi)})
            if (i != keep.back())
                keep.push_back(i);
    }
    if (keep.back() != n - 1)
        keep.push_back(n - 1);
    TPlotPiece thin;
    thin.X.reserve(keep.size());
    thin.Y.reserve(keep.size());
    thin.Rows.reserve(keep.size());
    for (std::size_t i : keep) {
        thin.X.push_back(piece.X[i]);
        thin.Y.push_back(piece.Y[i]);
        thin.Rows.push_back(piece.Rows[i]);
    }
    piece = std::move(thin);
}

struct TBounds {
    double MinX = INFINITY, MaxX = -INFINITY, MinY = INFINITY, MaxY = -INFINITY;
};

// One point per cell of a grid laid over the plot: markers closer than that would overlap.
void ThinScatter(TPlotPiece& piece, std::size_t budget, const TBounds& bounds)
{
    const std::size_t n = piece.X.size();
    if (n <= budget)
        return;
    const auto gx = std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(budget * 4.0 / 3.0)));
    const auto gy = std::max<std::size_t>(1, budget / gx);
    const auto cell = [](double v, double lo, double hi, std::size_t cells) {
        if (!(hi > lo))
            return std::size_t(0);
        const double at = (v - lo) / (hi - lo) * static_cast<double>(cells);
        return std::min(cells - 1, static_cast<std::size_t>(std::max(0.0, at)));
    };
    std::vector<char> taken(gx * gy, 0);
    TPlotPiece thin;
    for (std::size_t i = 0; i < n; ++i) {
        char& t = taken[cell(piece.Y[i], bounds.MinY, bounds.MaxY, gy) * gx + cell(piece.X[i], bounds.MinX, bounds.MaxX, gx)];
        if (t)
            continue;
        t = 1;
        thin.X.push_back(piece.X[i]);
        thin.Y.push_back(piece.Y[i]);
        thin.Rows.push_back(piece.Rows[i]);
    }
    piece = std::move(thin);
}

} // namespace

TPlotData BuildPlotData(const std::vector<TResultsRow>& rows, const TResultsInputs& inputs, const TPlotChoice& choice,
                        const TPlotBudget& budget)
{
    TPlotData data;
    const int series = choice.Series == choice.X ? -1 : choice.Series;
    TPlotChoice effective = choice;
    effective.Series = series;
    data.Parameter = PlotParameter(effective, inputs);

    std::vector<int> yColumns;
    for (int y : choice.Y)
        if (y >= 0 && y < ResultsColumnCount && std::find(yColumns.begin(), yColumns.end(), y) == yColumns.end())
            yColumns.push_back(y);
    if (choice.X < 0 || choice.X >= ResultsColumnCount || yColumns.empty())
        return data;

    // Held inputs filter the rows; inputs shown at all their values split a curve into lines,
    // one per combination of their values.
    std::vector<std::pair<int, double>> held;
    std::vector<int> splitting;
    for (int c : ResultsInputColumns) {
        if (!IsHoldable(c, effective, inputs))
            continue;
        if (choice.Hold[c])
            held.emplace_back(c, *choice.Hold[c]);
        else
            splitting.push_back(c);
    }
    const auto atHeld = [&held](const TResultsRow& row) {
        for (const auto& [c, v] : held)
            if (row[c] != v)
                return false;
        return true;
    };
    const auto failedPoint = [&inputs](const TResultsRow& row) { return !inputs.Differences && IsFailedPoint(row); };
    const auto shown = [&](const TResultsRow& row) { return !failedPoint(row) && atHeld(row); };

    std::vector<double> keys;
    if (series >= 0) {
        for (const TResultsRow& row : rows)
            if (shown(row) && (keys.empty() || keys.back() != row[series])) // runs of one value are common
                keys.push_back(row[series]);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        data.SeriesValues = keys.size();
        if (keys.size() > budget.MaxSeries && budget.MaxSeries > 1) {
            // An evenly spread selection of the family, both ends included.
            std::vector<double> picked;
            for (std::size_t i = 0; i < budget.MaxSeries; ++i) {
                const double at = static_cast<double>(i) * static_cast<double>(keys.size() - 1) /
                                  static_cast<double>(budget.MaxSeries - 1);
                picked.push_back(keys[static_cast<std::size_t>(std::lround(at))]);
            }
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            keys = std::move(picked);
            data.SeriesThinned = true;
        }
    }
    const std::size_t keyCount = series >= 0 ? keys.size() : 1;

    data.Curves.resize(yColumns.size() * keyCount);
    for (std::size_t yi = 0; yi < yColumns.size(); ++yi)
        for (std::size_t k = 0; k < keyCount; ++k) {
            TPlotCurve& curve = data.Curves[yi * keyCount + k];
            curve.YColumn = yColumns[yi];
            if (series >= 0)
                curve.Key = keys[k];
        }

    constexpr std::size_t NoRow = static_cast<std::size_t>(-1);
    std::vector<std::size_t> lastRow(keyCount, NoRow);
    // An input on X that turns back starts another pass of its loop: values that the file's
    // decimals make equal put several passes under one series value.
    const bool xIsSwept = data.Parameter == choice.X;
    std::vector<int> direction(keyCount, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TResultsRow& row = rows[r];
        const bool failed = failedPoint(row);
        if (!atHeld(row))
            continue;
        if (!failed)
            ++data.Rows;
        std::size_t k = 0;
        if (series >= 0) {
            const auto at = std::lower_bound(keys.begin(), keys.end(), row[series]);
            if (at == keys.end() || *at != row[series])
                continue;
            k = static_cast<std::size_t>(at - keys.begin());
        }
        if (failed) {
            // A gap where the point failed: a line across it would claim a result there.
            lastRow[k] = NoRow;
            continue;
        }
        bool newPiece = lastRow[k] == NoRow;
        for (int c : splitting)
            newPiece = newPiece || rows[lastRow[k]][c] != row[c];
        if (!newPiece && xIsSwept) {
            const double previous = rows[lastRow[k]][choice.X];
            const int step = row[choice.X] > previous ? 1 : row[choice.X] < previous ? -1 : 0;
            if (step != 0 && direction[k] != 0 && step != direction[k])
                newPiece = true;
            else if (step != 0)
                direction[k] = step;
        }
        if (newPiece)
            direction[k] = 0;
        lastRow[k] = r;
        for (std::size_t yi = 0; yi < yColumns.size(); ++yi) {
            TPlotCurve& curve = data.Curves[yi * keyCount + k];
            if (newPiece)
                curve.Pieces.emplace_back();
            TPlotPiece& piece = curve.Pieces.back();
            piece.X.push_back(row[choice.X]);
            piece.Y.push_back(row[curve.YColumn]);
            piece.Rows.push_back(r);
            ++curve.Points;
        }
    }

    std::erase_if(data.Curves, [](const TPlotCurve& curve) { return curve.Points == 0; });
    std::size_t pieces = 0, points = 0;
    TBounds bounds;
    for (const TPlotCurve& curve : data.Curves) {
        pieces += curve.Pieces.size();
        points += curve.Points;
        for (const TPlotPiece& piece : curve.Pieces)
            for (std::size_t i = 0; i < piece.X.size(); ++i) {
                bounds.MinX = std::min(bounds.MinX, piece.X[i]);
                bounds.MaxX = std::max(bounds.MaxX, piece.X[i]);
                bounds.MinY = std::min(bounds.MinY, piece.Y[i]);
                bounds.MaxY = std::max(bounds.MaxY, piece.Y[i]);
            }
    }
    data.Scatter = pieces > budget.MaxPieces || !inputs.Grid;

    std::size_t drawn = 0;
    for (TPlotCurve& curve : data.Curves) {
        if (data.Scatter && curve.Pieces.size() > 1) {
            TPlotPiece all;
            for (TPlotPiece& piece : curve.Pieces) {
                all.X.insert(all.X.end(), piece.X.begin(), piece.X.end());
                all.Y.insert(all.Y.end(), piece.Y.begin(), piece.Y.end());
                all.Rows.insert(all.Rows.end(), piece.Rows.begin(), piece.Rows.end());
            }
            curve.Pieces.assign(1, std::move(all));
        }
        for (TPlotPiece& piece : curve.Pieces) {
            if (data.Scatter)
                ThinScatter(piece, std::max<std::size_t>(64, budget.ScatterPoints / data.Curves.size()), bounds);
            else
                ThinLine(piece, std::max<std::size_t>(16, budget.LinePoints / std::max<std::size_t>(1, pieces)));
            drawn += piece.X.size();
        }
    }
    data.Decimated = drawn < points;
    return data;
}

TResultsComparison ComparePlotted(const std::vector<TResultsRow>& a, const TResultsUnits& unitsA,
                                  const std::vector<TResultsRow>& b, const TResultsUnits& unitsB)
{
    // Tolerances play no part here; the pairing and the differences are koru-sweep --compare's.
    return CompareResultsInUnits(a, unitsA, b, unitsB, unitsA, {});
}

std::vector<TResultsRow> DifferenceRows(const TResultsComparison& comparison)
{
    std::vector<TResultsRow> rows;
    rows.reserve(comparison.Points.size());
    for (const TComparedPoint& point : comparison.Points) {
        if (point.Status != TComparedStatus::Within && point.Status != TComparedStatus::Outside)
            continue;
        TResultsRow row = point.Difference;
        for (std::size_t i = 0; i < ResultsInputColumns.size(); ++i)
            row[static_cast<std::size_t>(ResultsInputColumns[i])] = point.Inputs[i];
        rows.push_back(row);
    }
    return rows;
}

double TPlotUnits::Show(int column, double value) const
{
    const int from = File.Index[static_cast<std::size_t>(column)];
    const int to = Shown.Index[static_cast<std::size_t>(column)];
    // The inputs of a difference row are the point's own, the pairing key.
    return Differences && !IsResultsInput(column) ? ConvertResultsDifference(column, value, from, to)
                                                  : ConvertResultsValue(column, value, from, to);
}

TPlotUnits PlotUnits(const TPlotChoice& choice, const TResultsUnits& file, bool differences)
{
    TPlotUnits units{file, file, differences};
    const auto show = [&](int column) {
        if (column >= 0 && column < ResultsColumnCount && choice.Unit[static_cast<std::size_t>(column)])
            units.Shown.SetUnit(column, *choice.Unit[static_cast<std::size_t>(column)]);
    };
    show(choice.X);
    for (int y : choice.Y)
        show(y);
    return units;
}

void ShowInUnits(TPlotData& data, int xColumn, const TPlotUnits& units)
{
    if (units.Shown.Index == units.File.Index)
        return;
    for (TPlotCurve& curve : data.Curves)
        for (TPlotPiece& piece : curve.Pieces) {
            for (double& x : piece.X)
                x = units.Show(xColumn, x);
            for (double& y : piece.Y)
                y = units.Show(curve.YColumn, y);
        }
}

void ConvertRowsForDrawing(std::vector<TResultsRow>& rows, const TResultsUnits& from, const TResultsUnits& to)
{
    ConvertResultsRows(rows, from, to);
    for (const int c : ResultsInputColumns) {
        if (from.Index[static_cast<std::size_t>(c)] == to.Index[static_cast<std::size_t>(c)])
            continue;
        const double scale = std::pow(10.0, to.Decimals(c));
        // n / 10^d is the double that the text of n with d decimals reads as.
        for (TResultsRow& row : rows)
            row[static_cast<std::size_t>(c)] = std::round(row[static_cast<std::size_t>(c)] * scale) / scale;
    }
}
