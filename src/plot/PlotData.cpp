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
template <class TRows>
bool IsGridWalk(const TRows& rows, const std::vector<int>& nesting)
{
    for (std::size_t level = 0; level < nesting.size(); ++level) {
        const int c = nesting[level];
        struct TPass {
            std::size_t Length, First, Last; // the first and last rows
        };
        std::vector<TPass> passes;
        int direction = 0;
        for (std::size_t r = 0; r < rows.Size(); ++r) {
            bool starts = r == 0;
            if (!starts) {
                for (std::size_t outer = level + 1; outer < nesting.size() && !starts; ++outer)
                    starts = rows.Order(r, r - 1, nesting[outer]) != 0;
                const int step = rows.Order(r, r - 1, c);
                if (!starts && step != 0) {
                    if (direction != 0 && step != direction)
                        starts = true;
                    else
                        direction = step;
                }
            }
            if (starts) {
                passes.push_back({0, r, r});
                direction = 0;
            }
            ++passes.back().Length;
            passes.back().Last = r;
        }
        if (passes.size() < 3)
            continue;
        const TPass& model = passes[1];
        const auto same = [&](std::size_t a, std::size_t b) { return rows.Order(a, b, c) == 0; };
        for (std::size_t p = 1; p + 1 < passes.size(); ++p)
            if (passes[p].Length != model.Length || !same(passes[p].First, model.First) || !same(passes[p].Last, model.Last))
                return false;
        // The first pass may lack its start and the last its end, no more.
        if (passes.front().Length > model.Length || !same(passes.front().Last, model.Last) ||
            passes.back().Length > model.Length || !same(passes.back().First, model.First))
            return false;
    }
    return true;
}

template <class TRows>
TResultsInputs Summarize(const TRows& rows, bool differences)
{
    TResultsInputs inputs;
    inputs.Differences = differences;
    if (rows.Size() == 0)
        return inputs;

    std::int64_t good = 0;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        if (!differences && rows.IsFailed(r)) {
            ++inputs.Failed;
            continue;
        }
        if (good++ == 0) {
            for (int c = 0; c < ResultsColumnCount; ++c)
                inputs.ConstantValue[c] = rows.At(r, c);
            inputs.Constant.fill(true);
            continue;
        }
        for (int c = 0; c < ResultsColumnCount; ++c)
            inputs.Constant[c] = inputs.Constant[c] && rows.At(r, c) == inputs.ConstantValue[c];
    }
    if (good < 2)
        inputs.Constant.fill(false);

    for (int c : ResultsInputColumns) {
        std::vector<double>& values = inputs.Values[c];
        inputs.First[c] = rows.At(0, c);
        values.push_back(inputs.First[c]);
        for (std::size_t r = 1; r < rows.Size(); ++r) {
            if (rows.Order(r, r - 1, c) == 0)
                continue; // the outer loops' values repeat for long runs
            const double v = rows.At(r, c);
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

} // namespace

TResultsInputs SummarizeInputs(const std::vector<TResultsRow>& rows, bool differences)
{
    return Summarize(TPlotRowsView{rows}, differences);
}

TResultsInputs SummarizeInputs(const TPlotTable& table, bool differences)
{
    return Summarize(table, differences);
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
