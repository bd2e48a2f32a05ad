// The curves of the chart from the rows: which rows make which line, and few enough points that
// a file of millions of lines draws at once.
#include "plot/PlotData.h"

#include <algorithm>
#include <cmath>

namespace {

struct TBounds {
    double MinX = INFINITY, MaxX = -INFINITY, MinY = INFINITY, MaxY = -INFINITY;
};

std::size_t Cell(double v, double lo, double hi, std::size_t cells)
{
    if (!(hi > lo))
        return 0;
    const double at = (v - lo) / (hi - lo) * static_cast<double>(cells);
    return std::min(cells - 1, static_cast<std::size_t>(std::max(0.0, at)));
}

void AddPoint(TPlotPiece& piece, double x, double y, std::size_t row)
{
    piece.X.push_back(x);
    piece.Y.push_back(y);
    piece.Rows.push_back(row);
}

// A line's points as they come, thinned to the pixel: of each run of points in one pixel column
// it keeps the first, the lowest, the highest and the last, in their order. The segments between
// them cover every pixel that the run's points fall on.
class TLineThinner {
public:
    TLineThinner(double lo, double hi, std::size_t columns) : FLo(lo), FHi(hi), FColumns(std::max<std::size_t>(1, columns)) {}

    void Start(TPlotPiece& piece, bool thin)
    {
        FPiece = &piece;
        FThin = thin;
        FCount = 0;
    }
    void Add(double x, double y, std::size_t row)
    {
        if (!FThin) {
            AddPoint(*FPiece, x, y, row);
            return;
        }
        const std::size_t column = Cell(x, FLo, FHi, FColumns);
        if (FCount > 0 && column != FColumn)
            Flush();
        const TPoint point{x, y, row, FCount};
        if (FCount == 0) {
            FColumn = column;
            FFirst = FLow = FHigh = point;
        }
        if (y < FLow.Y)
            FLow = point;
        if (y > FHigh.Y)
            FHigh = point;
        FLast = point;
        ++FCount;
    }
    void Flush()
    {
        if (!FThin || FCount == 0)
            return;
        std::array<TPoint, 4> kept{FFirst, FLow, FHigh, FLast};
        std::sort(kept.begin(), kept.end(), [](const TPoint& a, const TPoint& b) { return a.Order < b.Order; });
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (i == 0 || kept[i].Order != kept[i - 1].Order)
                AddPoint(*FPiece, kept[i].X, kept[i].Y, kept[i].Row);
        FCount = 0;
    }

private:
    struct TPoint {
        double X, Y;
        std::size_t Row, Order;
    };
    double FLo, FHi;
    std::size_t FColumns;
    TPlotPiece* FPiece = nullptr;
    bool FThin = false;
    std::size_t FCount = 0, FColumn = 0;
    TPoint FFirst{}, FLow{}, FHigh{}, FLast{};
};

// One point per cell of a grid laid over the plot: markers closer than that would overlap.
class TScatterThinner {
public:
    TScatterThinner(std::size_t budget, std::size_t points, const TBounds& bounds) : FBounds(bounds)
    {
        if (points <= budget)
            return;
        FGx = std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(budget * 4.0 / 3.0)));
        FGy = std::max<std::size_t>(1, budget / FGx);
        FTaken.assign(FGx * FGy, 0);
    }
    void Add(TPlotPiece& piece, double x, double y, std::size_t row)
    {
        if (!FTaken.empty()) {
            char& taken = FTaken[Cell(y, FBounds.MinY, FBounds.MaxY, FGy) * FGx + Cell(x, FBounds.MinX, FBounds.MaxX, FGx)];
            if (taken)
                return;
            taken = 1;
        }
        AddPoint(piece, x, y, row);
    }

private:
    TBounds FBounds;
    std::size_t FGx = 0, FGy = 0;
    std::vector<char> FTaken; // empty: every point is kept
};

template <class TRows>
TPlotData Build(const TRows& rows, const TResultsInputs& inputs, const TPlotChoice& choice, const TPlotBudget& budget)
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
    const auto atHeld = [&](std::size_t r) {
        for (const auto& [c, v] : held)
            if (rows.At(r, c) != v)
                return false;
        return true;
    };
    const auto failedPoint = [&](std::size_t r) { return !inputs.Differences && rows.IsFailed(r); };

    std::vector<double> keys;
    if (series >= 0) {
        for (std::size_t r = 0; r < rows.Size(); ++r)
            if (!failedPoint(r) && atHeld(r) && (keys.empty() || keys.back() != rows.At(r, series))) // runs of one value are common
                keys.push_back(rows.At(r, series));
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

    // Calls visit(k, newPiece, r) for each point, in row order, of the curves of series value k.
    // Run twice: once to count and measure, once to keep what is drawn.
    const bool xIsSwept = data.Parameter == choice.X;
    const auto walk = [&](auto&& visit) {
        constexpr std::size_t NoRow = static_cast<std::size_t>(-1);
        std::vector<std::size_t> lastRow(keyCount, NoRow);
        // An input on X that turns back starts another pass of its loop: values that the file's
        // decimals make equal put several passes under one series value.
        std::vector<int> direction(keyCount, 0);
        std::size_t shown = 0;
        for (std::size_t r = 0; r < rows.Size(); ++r) {
            if (!atHeld(r))
                continue;
            const bool failed = failedPoint(r);
            if (!failed)
                ++shown;
            std::size_t k = 0;
            if (series >= 0) {
                const double key = rows.At(r, series);
                const auto at = std::lower_bound(keys.begin(), keys.end(), key);
                if (at == keys.end() || *at != key)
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
                newPiece = newPiece || rows.At(lastRow[k], c) != rows.At(r, c);
            if (!newPiece && xIsSwept) {
                const double previous = rows.At(lastRow[k], choice.X), x = rows.At(r, choice.X);
                const int step = x > previous ? 1 : x < previous ? -1 : 0;
                if (step != 0 && direction[k] != 0 && step != direction[k])
                    newPiece = true;
                else if (step != 0)
                    direction[k] = step;
            }
            if (newPiece)
                direction[k] = 0;
            lastRow[k] = r;
            visit(k, newPiece, r);
        }
        return shown;
    };

    std::vector<std::vector<std::size_t>> lengths(keyCount); // of each piece, the same for every Y
    TBounds bounds;
    data.Rows = walk([&](std::size_t k, bool newPiece, std::size_t r) {
        if (newPiece)
            lengths[k].push_back(0);
        ++lengths[k].back();
        const double x = rows.At(r, choice.X);
        bounds.MinX = std::min(bounds.MinX, x);
        bounds.MaxX = std::max(bounds.MaxX, x);
        for (int c : yColumns) {
            const double y = rows.At(r, c);
            bounds.MinY = std::min(bounds.MinY, y);
            bounds.MaxY = std::max(bounds.MaxY, y);
        }
    });

    std::size_t pieces = 0, points = 0, drawnCurves = 0;
    data.Curves.resize(yColumns.size() * keyCount);
    for (std::size_t yi = 0; yi < yColumns.size(); ++yi)
        for (std::size_t k = 0; k < keyCount; ++k) {
            TPlotCurve& curve = data.Curves[yi * keyCount + k];
            curve.YColumn = yColumns[yi];
            if (series >= 0)
                curve.Key = keys[k];
            for (std::size_t length : lengths[k])
                curve.Points += length;
            pieces += lengths[k].size();
            points += curve.Points;
            drawnCurves += curve.Points > 0;
        }
    data.Scatter = pieces > budget.MaxPieces || !inputs.Grid;

    if (data.Scatter) {
        std::vector<TScatterThinner> thinners;
        for (const TPlotCurve& curve : data.Curves) {
            thinners.emplace_back(std::max<std::size_t>(64, budget.ScatterPoints / std::max<std::size_t>(1, drawnCurves)), curve.Points,
                                  bounds);
        }
        for (TPlotCurve& curve : data.Curves)
            if (curve.Points > 0)
                curve.Pieces.emplace_back();
        walk([&](std::size_t k, bool, std::size_t r) {
            const double x = rows.At(r, choice.X);
            for (std::size_t yi = 0; yi < yColumns.size(); ++yi) {
                TPlotCurve& curve = data.Curves[yi * keyCount + k];
                thinners[yi * keyCount + k].Add(curve.Pieces.back(), x, rows.At(r, curve.YColumn), r);
            }
        });
    } else {
        std::vector<TLineThinner> thinners(data.Curves.size(), TLineThinner(bounds.MinX, bounds.MaxX, budget.Columns));
        std::vector<std::size_t> piece(keyCount, 0); // the index of the piece in progress, plus one
        walk([&](std::size_t k, bool newPiece, std::size_t r) {
            if (newPiece)
                ++piece[k];
            const double x = rows.At(r, choice.X);
            for (std::size_t yi = 0; yi < yColumns.size(); ++yi) {
                TPlotCurve& curve = data.Curves[yi * keyCount + k];
                TLineThinner& thinner = thinners[yi * keyCount + k];
                if (newPiece) {
                    thinner.Flush();
                    thinner.Start(curve.Pieces.emplace_back(), lengths[k][piece[k] - 1] > budget.Columns);
                }
                thinner.Add(x, rows.At(r, curve.YColumn), r);
            }
        });
        for (TLineThinner& thinner : thinners)
            thinner.Flush();
    }

    std::erase_if(data.Curves, [](const TPlotCurve& curve) { return curve.Points == 0; });
    std::size_t drawn = 0;
    for (const TPlotCurve& curve : data.Curves)
        for (const TPlotPiece& p : curve.Pieces)
            drawn += p.X.size();
    data.Decimated = drawn < points;
    return data;
}

} // namespace

TPlotData BuildPlotData(const std::vector<TResultsRow>& rows, const TResultsInputs& inputs, const TPlotChoice& choice,
                        const TPlotBudget& budget)
{
    return Build(TPlotRowsView{rows}, inputs, choice, budget);
}

TPlotData BuildPlotData(const TPlotTable& table, const TResultsInputs& inputs, const TPlotChoice& choice, const TPlotBudget& budget)
{
    return Build(table, inputs, choice, budget);
}
