#pragma once
// What the chart draws, worked out from the results rows without Qt: the columns on the axes,
// the curves of the family, and few enough points that a million-line file still opens fast.
#include "plot/PlotTable.h"
#include "results/ResultsCompare.h"

#include <optional>

// The swept inputs as the file shows them.
struct TResultsInputs {
    static constexpr std::size_t MaxValues = 1000;
    // Indexed by column; only the input columns are filled. Distinct values in ascending order,
    // at most MaxValues of them (Many tells that there were more); the first row's value is
    // always among them.
    std::array<std::vector<double>, ResultsColumnCount> Values;
    std::array<bool, ResultsColumnCount> Many{};
    std::array<double, ResultsColumnCount> First{};
    // Changes between consecutive rows: the inner a loop, the more often its value changes.
    std::array<std::int64_t, ResultsColumnCount> Changes{};
    // Failed points (IsFailedPoint): they take part in the grid's shape, but nothing is drawn or
    // summed from them.
    std::int64_t Failed = 0;
    // Columns, inputs and results alike, that hold one value on every point that did not fail,
    // when there are at least two such points; the value is in ConstantValue.
    std::array<bool, ResultsColumnCount> Constant{};
    std::array<double, ResultsColumnCount> ConstantValue{};
    // The rows walk nested loops over the varying inputs, or a stretch of such a walk (a
    // stopped run, a shard). False for a sampling design or a list of points: no curves then.
    bool Grid = true;
    // The rows are differences B - A between two files: zeros there are values, and no point
    // failed (failed points are kept out when the differences are taken).
    bool Differences = false;

    bool Varies(int column) const { return column >= 0 && column < ResultsColumnCount && Changes[column] > 0; }
    // The input columns that vary, innermost first.
    std::vector<int> Nesting() const;
};

TResultsInputs SummarizeInputs(const std::vector<TResultsRow>& rows, bool differences = false);
TResultsInputs SummarizeInputs(const TPlotTable& table, bool differences = false);

// Files A and B, each in its own units, paired by their inputs and compared in A's units, as
// koru-sweep --compare pairs them.
TResultsComparison ComparePlotted(const std::vector<TResultsRow>& a, const TResultsUnits& unitsA,
                                  const std::vector<TResultsRow>& b, const TResultsUnits& unitsB);

// The rows of B - A for the points with the same inputs that the engine rated in both, in A's
// order: the inputs, and each result's difference.
std::vector<TResultsRow> DifferenceRows(const TResultsComparison& comparison);

struct TPlotChoice {
    int X = rcVfi;
    std::vector<int> Y{rcQt};
    int Series = -1; // -1: one curve per Y column
    // Varying inputs other than X, the series column and the curve's parameter are shown at the
    // held value; an empty entry shows all their values.
    std::array<std::optional<double>, ResultsColumnCount> Hold{};
    // The unit a column is drawn in on an axis, an index into its type's units; none: the file's.
    std::array<std::optional<int>, ResultsColumnCount> Unit{};
};

// X is the innermost swept input, the series column the next outer one, Y is Qt, so that a
// two-variable sweep gives its family of curves; further swept inputs are held at the value of
// the first row. A file that is no grid gets no series: its points stand alone. `orders` are the nesting orders of Vfi, DBi, WBi and te (0 not swept, 1
// outermost); inputs that do not vary in the file are passed over, and when none is left the
// file's own nesting decides.
TPlotChoice DefaultPlotChoice(const std::array<int, 4>& orders, const TResultsInputs& inputs);

// Keeps a choice made on another file usable: a held value this file lacks becomes its first.
void FitPlotChoice(TPlotChoice& choice, const TResultsInputs& inputs);

// The input that runs along each curve: X itself when X is an input, else the innermost varying
// input that does not pick the series; -1 when there is none.
int PlotParameter(const TPlotChoice& choice, const TResultsInputs& inputs);

// Whether the window offers a held value for the column under this choice. Never for a file
// that is no grid: holding one of its inputs at one value leaves a point or two.
bool IsHoldable(int column, const TPlotChoice& choice, const TResultsInputs& inputs);

// Consecutive points of a curve that belong on one line.
struct TPlotPiece {
    std::vector<double> X, Y;
    std::vector<std::size_t> Rows; // each point's row, for its tool tip
};

struct TPlotCurve {
    int YColumn = rcQt;
    std::optional<double> Key; // the series column's value
    std::vector<TPlotPiece> Pieces;
    std::size_t Points = 0; // before thinning
};

struct TPlotData {
    std::vector<TPlotCurve> Curves;
    int Parameter = -1;
    std::size_t Rows = 0;         // rows shown at the held values
    std::size_t SeriesValues = 0; // distinct values of the series column among them
    bool SeriesThinned = false;   // only some of those values got a curve
    bool Scatter = false;         // points only: too many separate lines, or no grid
    bool Decimated = false;       // fewer points drawn than there are rows
};

struct TPlotBudget {
    std::size_t MaxSeries = 50;
    std::size_t MaxPieces = 200;
    // The pixel columns across the X axis, spread evenly from the least to the greatest X drawn
    // (the column of x is floor((x - least) / (greatest - least) * Columns), the greatest in the
    // last). A line with more points than that keeps, of each run of its points in one column,
    // the first, the last, the lowest and the highest: the line drawn passes through every
    // point's pixel, and keeps its peaks.
    std::size_t Columns = 4096;
    std::size_t ScatterPoints = 10000;
};

// Every row is read, for the counts; only what can be told apart on screen is kept.
TPlotData BuildPlotData(const std::vector<TResultsRow>& rows, const TResultsInputs& inputs, const TPlotChoice& choice,
                        const TPlotBudget& budget = {});
TPlotData BuildPlotData(const TPlotTable& table, const TResultsInputs& inputs, const TPlotChoice& choice,
                        const TPlotBudget& budget = {});

// The units of a chart: those the rows hold and those the axes show.
struct TPlotUnits {
    // The first file's; a second file's rows are converted to them (ConvertRowsForDrawing).
    TResultsUnits File;
    // The file's, but for the columns on the axes, in the unit chosen for them.
    TResultsUnits Shown;
    // The rows are differences B - A: a result converts by its unit's factor alone.
    bool Differences = false;

    // A value of the rows in the unit shown.
    double Show(int column, double value) const;
};

TPlotUnits PlotUnits(const TPlotChoice& choice, const TResultsUnits& file, bool differences);

// Puts the points drawn into the units shown; built from rows in the file's units.
void ShowInUnits(TPlotData& data, int xColumn, const TPlotUnits& units);

// Rows read in `from` units, in `to` units, to be drawn beside a file in `to`. The inputs are
// rounded to the decimals that such a file writes them with, so that the points fall on its
// curves and held values.
void ConvertRowsForDrawing(std::vector<TResultsRow>& rows, const TResultsUnits& from, const TResultsUnits& to);
