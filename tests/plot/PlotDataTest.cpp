#include "plot/PlotData.h"

#include "ResultsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {

const TLoops TwoVariables{{rcVfi, {2, 3, 4, 5}}, {rcDBi, {25, 27.5, 30, 32.5, 35}}};
const TLoops ThreeVariables{{rcVfi, {2, 3}}, {rcDBi, {25, 30, 35}}, {rcWBi, {16, 17, 18, 19}}};

std::vector<double> Keys(const TPlotData& data)
{
    std::vector<double> keys;
    for (const TPlotCurve& curve : data.Curves)
        keys.push_back(curve.Key.value_or(-1));
    return keys;
}

TEST(PlotData, TwoVariableSweepGivesTheFamilyOfCurves)
{
    const auto rows = FixtureRows(TwoVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    const TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    EXPECT_EQ(choice.X, rcDBi);
    EXPECT_EQ(choice.Series, rcVfi);
    EXPECT_EQ(choice.Y, std::vector<int>{rcQt});

    const TPlotData data = BuildPlotData(rows, inputs, choice);
    EXPECT_EQ(Keys(data), (std::vector<double>{2, 3, 4, 5}));
    for (const TPlotCurve& curve : data.Curves) {
        ASSERT_EQ(curve.Pieces.size(), 1u);
        EXPECT_EQ(curve.Points, 5u);
        EXPECT_EQ(curve.Pieces[0].X, (std::vector<double>{25, 27.5, 30, 32.5, 35}));
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(curve.Pieces[0].Y[i], rows[curve.Pieces[0].Rows[i]][rcQt]);
    }
    EXPECT_EQ(data.Rows, 20u);
    EXPECT_FALSE(data.Scatter || data.Decimated || data.SeriesThinned);
}

// The nesting comes from the main window's orders when they fit the file, else from the file.
TEST(PlotData, DefaultFollowsTheOrdersThatFitTheFile)
{
    const TResultsInputs inputs = SummarizeInputs(FixtureRows(ThreeVariables));
    struct {
        std::array<int, 4> Orders;
        int X, Series;
    } const cases[] = {
        {{1, 2, 3, 0}, rcWBi, rcDBi},
        {{0, 0, 0, 0}, rcWBi, rcDBi},   // nothing checked now: the file tells
        {{3, 2, 1, 0}, rcVfi, rcDBi},   // the user's nesting, whatever the file's
        {{0, 1, 0, 2}, rcDBi, -1},      // te does not vary in this file
        {{0, 0, 0, 1}, rcWBi, rcDBi},
    };
    for (const auto& c : cases) {
        const TPlotChoice choice = DefaultPlotChoice(c.Orders, inputs);
        EXPECT_EQ(choice.X, c.X) << c.Orders[0] << c.Orders[1] << c.Orders[2] << c.Orders[3];
        EXPECT_EQ(choice.Series, c.Series) << c.Orders[0] << c.Orders[1] << c.Orders[2] << c.Orders[3];
    }
}

TEST(PlotData, ThreeVariableSweepHoldsTheOutermostOrShowsAllOfIt)
{
    const auto rows = FixtureRows(ThreeVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 3, 0}, inputs);
    ASSERT_EQ(choice.Hold[rcVfi], 2.0);
    EXPECT_TRUE(IsHoldable(rcVfi, choice, inputs));
    EXPECT_FALSE(IsHoldable(rcDBi, choice, inputs) || IsHoldable(rcWBi, choice, inputs) || IsHoldable(rcTe, choice, inputs));

    TPlotData data = BuildPlotData(rows, inputs, choice);
    EXPECT_EQ(Keys(data), (std::vector<double>{25, 30, 35}));
    for (const TPlotCurve& curve : data.Curves) {
        ASSERT_EQ(curve.Pieces.size(), 1u);
        EXPECT_EQ(curve.Pieces[0].X, (std::vector<double>{16, 17, 18, 19}));
        EXPECT_EQ(rows[curve.Pieces[0].Rows[0]][rcVfi], 2.0);
    }
    EXPECT_EQ(data.Rows, 12u);

    choice.Hold[rcVfi] = 3.0;
    data = BuildPlotData(rows, inputs, choice);
    ASSERT_EQ(data.Curves.size(), 3u);
    EXPECT_EQ(rows[data.Curves[1].Pieces[0].Rows[0]][rcVfi], 3.0);

    // All values of Vfi: each curve is one line per value, never one line zigzagging back.
    choice.Hold[rcVfi].reset();
    data = BuildPlotData(rows, inputs, choice);
    ASSERT_EQ(data.Curves.size(), 3u);
    for (const TPlotCurve& curve : data.Curves) {
        ASSERT_EQ(curve.Pieces.size(), 2u);
        EXPECT_EQ(curve.Points, 8u);
        EXPECT_TRUE(std::is_sorted(curve.Pieces[1].X.begin(), curve.Pieces[1].X.end()));
    }
}

// With an output on X, the curve runs along the innermost input that does not pick the series.
TEST(PlotData, OutputOnXRunsAlongTheInnermostInput)
{
    const auto rows = FixtureRows(TwoVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    choice.X = rcQs;
    choice.Series = rcVfi;
    EXPECT_EQ(PlotParameter(choice, inputs), rcDBi);
    EXPECT_FALSE(IsHoldable(rcDBi, choice, inputs));
    const TPlotData data = BuildPlotData(rows, inputs, choice);
    ASSERT_EQ(data.Curves.size(), 4u);
    EXPECT_EQ(data.Curves[0].Points, 5u);
    EXPECT_EQ(data.Curves[0].Pieces.size(), 1u);
}

// Two passes of the inner loop under one series value (outer values that the file's decimals
// make equal) are two lines, whichever way the loop runs.
TEST(PlotData, AnInputOnXThatTurnsBackStartsAnotherLine)
{
    for (const std::vector<double>& pass : {std::vector<double>{25, 30, 35}, std::vector<double>{35, 30, 25}}) {
        const auto rows = FixtureRows({{rcVfi, {2, 2.001}}, {rcDBi, pass}});
        std::vector<TResultsRow> written;
        for (TResultsRow row : rows) {
            row[rcVfi] = std::round(row[rcVfi] * 100) / 100;
            written.push_back(row);
        }
        const TResultsInputs inputs = SummarizeInputs(written);
        const TPlotData data = BuildPlotData(written, inputs, DefaultPlotChoice({1, 2, 0, 0}, inputs));
        ASSERT_EQ(data.Curves.size(), 1u);
        ASSERT_EQ(data.Curves[0].Pieces.size(), 2u);
        EXPECT_EQ(data.Curves[0].Pieces[0].X, pass);
        EXPECT_EQ(data.Curves[0].Pieces[1].X, pass);
    }
}

TEST(PlotData, SeveralYColumnsAndNoSeries)
{
    const auto rows = FixtureRows(TwoVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    choice.Y = {rcQt, rcQs, rcQt};
    TPlotData data = BuildPlotData(rows, inputs, choice);
    ASSERT_EQ(data.Curves.size(), 8u);
    EXPECT_EQ(data.Curves[0].YColumn, rcQt);
    EXPECT_EQ(data.Curves[4].YColumn, rcQs);
    EXPECT_EQ(data.Curves[4].Key, 2.0);

    // The series column on X as well splits nothing; Vfi then is held like any other input.
    choice.Y = {rcQt};
    choice.Series = rcDBi;
    data = BuildPlotData(rows, inputs, choice);
    ASSERT_EQ(data.Curves.size(), 1u);
    EXPECT_FALSE(data.Curves[0].Key);
    EXPECT_EQ(data.Curves[0].Points, 5u);
}

TEST(PlotData, KeptChoiceFitsAnotherFile)
{
    const TResultsInputs before = SummarizeInputs(FixtureRows(ThreeVariables));
    TPlotChoice choice = DefaultPlotChoice({1, 2, 3, 0}, before);
    choice.Hold[rcVfi] = 3.0;
    choice.Hold[rcTe].reset();
    const TResultsInputs after = SummarizeInputs(FixtureRows({{rcVfi, {4, 5}}, {rcDBi, {25, 30}}, {rcWBi, {16, 17}}}));
    FitPlotChoice(choice, after);
    EXPECT_EQ(choice.Hold[rcVfi], 4.0);
    EXPECT_FALSE(choice.Hold[rcTe]); // "all values" stays the user's choice
    EXPECT_EQ(choice.X, rcWBi);
}

TEST(PlotData, ManySeriesValuesGiveAnEvenSelectionOfCurves)
{
    std::vector<double> speeds;
    for (int i = 0; i < 120; ++i)
        speeds.push_back(1 + i * 0.05);
    const auto rows = FixtureRows({{rcVfi, speeds}, {rcDBi, {25, 30}}});
    const TResultsInputs inputs = SummarizeInputs(rows);
    const TPlotData data = BuildPlotData(rows, inputs, DefaultPlotChoice({1, 2, 0, 0}, inputs), {.MaxSeries = 10});
    EXPECT_TRUE(data.SeriesThinned);
    EXPECT_EQ(data.SeriesValues, 120u);
    ASSERT_EQ(data.Curves.size(), 10u);
    EXPECT_DOUBLE_EQ(*data.Curves.front().Key, speeds.front());
    EXPECT_DOUBLE_EQ(*data.Curves.back().Key, speeds.back());
    const std::vector<double> keys = Keys(data);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// A long line is thinned to the pixel columns across X: every point's pixel stays on the line
// drawn, a lone peak among thousands of points in its column is kept, and so are the ends. The
// pixel of each point is worked out here from the documented mapping, point by point.
TEST(PlotData, LongCurvesAreThinnedToThePixelThroughEveryPoint)
{
    std::vector<double> temps;
    for (int i = 0; i < 50000; ++i)
        temps.push_back(i * 0.001);
    std::vector<TResultsRow> rows = FixtureRows({{rcTe, temps}});
    // Noise on Qt, and on Qs a back-and-forth X for the second case.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        rows[i][rcQt] = (state >> 8) % 10000 / 100.0;
        rows[i][rcQs] = std::round(1000 * std::sin(i * 0.0021)) / 100.0;
    }
    constexpr std::size_t peak = 31234, dip = 777;
    rows[peak][rcQt] = 500;
    rows[dip][rcQt] = -500;

    struct TCase {
        const char* Name;
        int X;
    } const cases[] = {{"X along the curve", rcTe}, {"X back and forth", rcQs}};
    for (const TCase& c : cases) {
        const TResultsInputs inputs = SummarizeInputs(rows);
        TPlotChoice choice = DefaultPlotChoice({0, 0, 0, 1}, inputs);
        choice.X = c.X;
        constexpr std::size_t columns = 100;
        const TPlotData data = BuildPlotData(rows, inputs, choice, {.Columns = columns});
        ASSERT_EQ(data.Curves.size(), 1u) << c.Name;
        ASSERT_EQ(data.Curves[0].Pieces.size(), 1u) << c.Name;
        const TPlotPiece& piece = data.Curves[0].Pieces[0];
        EXPECT_TRUE(data.Decimated) << c.Name;
        EXPECT_EQ(data.Curves[0].Points, rows.size()) << c.Name;
        EXPECT_LT(piece.X.size(), rows.size() / 4) << c.Name;
        EXPECT_TRUE(std::is_sorted(piece.Rows.begin(), piece.Rows.end())) << c.Name;
        EXPECT_EQ(piece.Rows.front(), 0u) << c.Name;
        EXPECT_EQ(piece.Rows.back(), rows.size() - 1) << c.Name;
        for (std::size_t kept = 0; kept < piece.Rows.size(); ++kept) {
            EXPECT_EQ(piece.X[kept], rows[piece.Rows[kept]][c.X]) << c.Name;
            EXPECT_EQ(piece.Y[kept], rows[piece.Rows[kept]][rcQt]) << c.Name;
        }
        for (std::size_t r : {peak, dip})
            EXPECT_NE(std::find(piece.Rows.begin(), piece.Rows.end(), r), piece.Rows.end()) << c.Name << ": row " << r;

        double lo = INFINITY, hi = -INFINITY;
        for (const TResultsRow& row : rows) {
            lo = std::min(lo, row[c.X]);
            hi = std::max(hi, row[c.X]);
        }
        const auto column = [&](double x) {
            const auto at = static_cast<std::size_t>(std::floor((x - lo) / (hi - lo) * columns));
            return std::min(at, columns - 1);
        };
        // A point's pixel is on the line when a kept point is at it, or a segment between two
        // kept points in its column spans its Y.
        std::size_t missed = 0;
        for (const TResultsRow& row : rows) {
            const std::size_t at = column(row[c.X]);
            bool on = false;
            for (std::size_t k = 0; k < piece.X.size() && !on; ++k) {
                on = column(piece.X[k]) == at && piece.Y[k] == row[rcQt];
                if (!on && k + 1 < piece.X.size() && column(piece.X[k]) == at && column(piece.X[k + 1]) == at)
                    on = std::min(piece.Y[k], piece.Y[k + 1]) <= row[rcQt] && row[rcQt] <= std::max(piece.Y[k], piece.Y[k + 1]);
            }
            missed += !on;
        }
        EXPECT_EQ(missed, 0u) << c.Name;
    }
}

// Lines no longer than the pixel columns are drawn point for point.
TEST(PlotData, ShortCurvesKeepEveryPoint)
{
    const auto rows = FixtureRows({{rcDBi, {25, 30}}, {rcTe, {2, 2.001, 2.002, 2.003, 2.004, 2.005, 9}}});
    const TResultsInputs inputs = SummarizeInputs(rows);
    const TPlotData data = BuildPlotData(rows, inputs, DefaultPlotChoice({0, 1, 0, 2}, inputs), {.Columns = 7});
    ASSERT_EQ(data.Curves.size(), 2u);
    EXPECT_EQ(data.Curves[0].Pieces.at(0).X.size(), 7u);
    EXPECT_FALSE(data.Decimated);
}

// The table the window keeps gives back each row exactly as read: scaled whole numbers where
// they give the value back, doubles in a column where they do not; and a file read in many
// small blocks by several workers gives the rows the plain reader gives.
TEST(PlotTable, HoldsTheRowsExactly)
{
    std::vector<TResultsRow> rows = FixtureRows(TwoVariables);
    rows[3][rcQt] = 12.3456789;   // more decimals than the column's
    rows[5][rcQs] = 3.0e12;       // past the scaled numbers' range
    rows[7][rcDBo] = -0.0;        // the sign of a zero is kept
    const TPlotTable mixed(rows);
    ASSERT_EQ(mixed.Size(), rows.size());
    for (int c : {rcQt, rcQs, rcDBo})
        EXPECT_FALSE(mixed.IsExact(c)) << c;
    EXPECT_TRUE(mixed.IsExact(rcVfi));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < ResultsColumnCount; ++c)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mixed.At(r, c)), std::bit_cast<std::uint64_t>(rows[r][c])) << r << ", " << c;
    EXPECT_TRUE(std::signbit(mixed.At(7, rcDBo)));

    std::vector<double> temps;
    for (int i = 0; i < 700; ++i)
        temps.push_back(2 + i * 0.01);
    std::vector<TResultsRow> many = FixtureRows({{rcDBi, {25, 30, 35}}, {rcTe, temps}});
    std::string text = FixtureText(many);
    // Past the scaled numbers in Qai, more decimals than written in Qt, both in the last block.
    text += "not a results line\n1.5, 2e13, 3, 25, 19, 6, 12.345678, 8, 15, 14\n";
    const std::string path = ::testing::TempDir() + "plot-table.csv";
    WriteText(path, text);
    const TResultsTable expected = LoadResultsTable(path);
    for (unsigned workers : {1u, 3u}) {
        const TPlotFile file = LoadPlotFile(path, workers, 4096);
        EXPECT_EQ(file.Stats.Rows, expected.Stats.Rows) << workers;
        EXPECT_EQ(file.Stats.Skipped, 1) << workers;
        for (int c = 0; c < ResultsColumnCount; ++c)
            EXPECT_EQ(file.Table.IsExact(c), c != rcQai && c != rcQt) << workers << ", " << c;
        ASSERT_EQ(file.Table.Size(), expected.Rows.size()) << workers;
        EXPECT_TRUE(file.Table.Rows() == expected.Rows) << workers;
        EXPECT_EQ(SummarizeInputs(file.Table).Values[rcTe], SummarizeInputs(expected.Rows).Values[rcTe]) << workers;
    }
    std::remove(path.c_str());
}

TEST(PlotData, TooManySeparateLinesBecomePoints)
{
    const auto rows = FixtureRows(ThreeVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 3, 0}, inputs);
    choice.Hold[rcVfi].reset();
    const TPlotData data = BuildPlotData(rows, inputs, choice, {.MaxPieces = 5});
    EXPECT_TRUE(data.Scatter);
    ASSERT_EQ(data.Curves.size(), 3u);
    EXPECT_EQ(data.Curves[0].Pieces.size(), 1u);
    EXPECT_EQ(data.Curves[0].Pieces[0].X.size(), 8u);
}

// A point where the engine failed is written with zeros for ma, Qt and Qs; it is left out of the
// curves, which break there, and counted.
TEST(PlotData, FailedPointsAreLeftOutAndBreakTheirCurve)
{
    auto rows = FixtureRows(TwoVariables);
    for (int c : {rcMa, rcQt, rcQs})
        rows[7][c] = 0; // Vfi 3, DBi 30
    rows[12][rcQt] = 0; // zero capacity alone is a result, not a failure
    rows[12][rcQs] = 0;
    const TResultsInputs inputs = SummarizeInputs(rows);
    EXPECT_EQ(inputs.Failed, 1);
    EXPECT_TRUE(inputs.Grid);
    const TPlotData data = BuildPlotData(rows, inputs, DefaultPlotChoice({1, 2, 0, 0}, inputs));
    EXPECT_EQ(data.Rows, 19u);
    ASSERT_EQ(data.Curves.size(), 4u);
    const TPlotCurve& broken = data.Curves[1];
    ASSERT_EQ(broken.Pieces.size(), 2u);
    EXPECT_EQ(broken.Pieces[0].X, (std::vector<double>{25, 27.5}));
    EXPECT_EQ(broken.Pieces[1].X, (std::vector<double>{32.5, 35}));
    EXPECT_EQ(data.Curves[2].Points, 5u);
    EXPECT_EQ(data.Curves[2].Pieces.at(0).Y[2], 0);
}

// Every column, result or input, that holds one value on all points that did not fail.
TEST(PlotData, ConstantColumnsAreFoundOverThePointsThatDidNotFail)
{
    auto rows = FixtureRows({{rcDBi, {25, 30, 35}}}); // Vfi 3, WBi 19, te 6 from the fixture
    rows.push_back(rows.back());
    for (int c : {rcMa, rcQt, rcQs})
        rows.back()[c] = 0;
    rows.back()[rcDBi] = 40;
    const TResultsInputs inputs = SummarizeInputs(rows);
    std::vector<int> constant;
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (inputs.Constant[c])
            constant.push_back(c);
    EXPECT_EQ(constant, (std::vector<int>{rcMa, rcQai, rcVfi, rcWBi, rcTe, rcWBo}));
    EXPECT_DOUBLE_EQ(inputs.ConstantValue[rcMa], 0.9);
    EXPECT_DOUBLE_EQ(inputs.ConstantValue[rcWBo], 14);

    // One point says nothing about what stays the same.
    const TResultsInputs single = SummarizeInputs({FixtureRow(2, 25, 19, 6)});
    EXPECT_EQ(std::count(single.Constant.begin(), single.Constant.end(), true), 0);
}

std::vector<TResultsRow> Points(const std::vector<std::array<double, 4>>& inputs)
{
    std::vector<TResultsRow> rows;
    for (const auto& p : inputs)
        rows.push_back(FixtureRow(p[0], p[1], p[2], p[3]));
    return rows;
}

// A grid, or any stretch of its walk, draws as curves; points that no nested loops visit in
// that order (a sampling design, a list) do not.
TEST(PlotData, TellsAGridWalkFromOtherPoints)
{
    const auto two = FixtureRows(TwoVariables);
    const auto three = FixtureRows(ThreeVariables);
    std::vector<TResultsRow> shuffled = two;
    std::swap(shuffled[3], shuffled[11]);
    std::vector<TResultsRow> gridWithFailure = two;
    for (int c : {rcMa, rcQt, rcQs})
        gridWithFailure[9][c] = 0;
    const struct {
        const char* Name;
        std::vector<TResultsRow> Rows;
        bool Grid;
    } cases[] = {
        {"two variables", two, true},
        {"three variables", three, true},
        {"inner loop downwards", FixtureRows({{rcVfi, {5, 4, 3}}, {rcDBi, {35, 30, 25}}}), true},
        {"stopped after 13 points", {two.begin(), two.begin() + 13}, true},
        {"a shard from the middle", {three.begin() + 5, three.begin() + 19}, true},
        {"one variable", FixtureRows({{rcTe, {2, 4, 6, 8}}}), true},
        {"a grid with a failed point", gridWithFailure, true},
        {"two points swapped", shuffled, false},
        {"one variable in no order", Points({{3, 27, 19, 6.5}, {3, 27, 19, 2}, {3, 27, 19, 8}, {3, 27, 19, 4}, {3, 27, 19, 1}, {3, 27, 19, 7}, {3, 27, 19, 3}}), false},
        {"latin hypercube", Points({{2.3, 31.2, 18.4, 5.6}, {4.1, 26.4, 16.9, 3.1}, {1.7, 33.9, 19.8, 7.4}, {3.6, 28.8, 17.3, 2.2},
                                    {2.9, 25.1, 20.6, 6.8}, {1.2, 30.3, 16.2, 4.5}, {4.8, 27.7, 19.1, 1.3}}), false},
        {"a list with a grid's values", Points({{2, 25, 19, 6}, {2, 30, 19, 6}, {3, 30, 19, 6}, {3, 25, 19, 6}, {4, 25, 19, 6}, {4, 35, 19, 6}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummarizeInputs(c.Rows).Grid, c.Grid) << c.Name;
}

TEST(PlotData, PointsThatFormNoGridAreDrawnAsPointsWithTheSameChoiceOfAxes)
{
    const auto rows = Points({{2.3, 31.2, 18.4, 5.6}, {4.1, 26.4, 16.9, 3.1}, {1.7, 33.9, 19.8, 7.4}, {3.6, 28.8, 17.3, 2.2},
                              {2.9, 25.1, 20.6, 6.8}, {1.2, 30.3, 16.2, 4.5}, {4.8, 27.7, 19.1, 1.3}});
    const TResultsInputs inputs = SummarizeInputs(rows);
    ASSERT_FALSE(inputs.Grid);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    EXPECT_EQ(choice.Series, -1);
    for (int c : ResultsInputColumns)
        EXPECT_FALSE(IsHoldable(c, choice, inputs)) << c;
    for (const int x : {rcDBi, rcTe, rcQs}) {
        choice.X = x;
        choice.Y = {rcQt, rcDBo};
        const TPlotData data = BuildPlotData(rows, inputs, choice);
        EXPECT_TRUE(data.Scatter);
        ASSERT_EQ(data.Curves.size(), 2u);
        for (const TPlotCurve& curve : data.Curves) {
            ASSERT_EQ(curve.Pieces.size(), 1u);
            EXPECT_EQ(curve.Pieces[0].X.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(curve.Pieces[0].X[i], rows[curve.Pieces[0].Rows[i]][x]);
                EXPECT_EQ(curve.Pieces[0].Y[i], rows[curve.Pieces[0].Rows[i]][curve.YColumn]);
            }
        }
    }
}

TEST(PlotData, NoRowsNoCurves)
{
    const TResultsInputs inputs = SummarizeInputs(TPlotTable());
    const TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    EXPECT_EQ(choice.Series, -1);
    const TPlotData data = BuildPlotData(std::vector<TResultsRow>{}, inputs, choice);
    EXPECT_EQ(data.Rows, 0u);
    EXPECT_TRUE(data.Curves.empty());
}

} // namespace

namespace {

int UnitOf(int column, const char* label)
{
    const int index = FindUnit(ResultsColumnUnitTypes[column], label);
    EXPECT_GE(index, 0) << label;
    return index;
}

std::vector<TResultsRow> ReadText(const std::string& text, TResultsUnits& units)
{
    std::vector<TResultsRow> rows;
    TResultsReader reader([&rows](const TResultsRow& row) { rows.push_back(row); });
    reader.Feed(text);
    reader.Finish();
    units = reader.Stats().Units;
    return rows;
}

} // namespace

// A value converts with the scale's offset; a difference of results by the factor alone, while
// the inputs of a difference row stay values.
TEST(PlotData, ValuesAndDifferencesShowInTheChosenUnit)
{
    struct {
        int Column;
        const char *From, *To;
        bool Differences;
        double Value, Shown;
    } const cases[] = {
        {rcVfi, "m/s", "fpm", false, 1, 60 / 0.3048},
        {rcDBi, "\u00B0C", "\u00B0F", false, 25, 77},
        {rcDBi, "\u00B0C", "\u00B0F", true, 25, 77},
        {rcDBo, "\u00B0C", "\u00B0F", false, 1, 33.8},
        {rcDBo, "\u00B0C", "\u00B0F", true, 1, 1.8},
        {rcDBo, "K", "\u00B0F", true, 1, 1.8},
        {rcWBo, "\u00B0F", "\u00B0C", true, -0.9, -0.5},
        {rcQt, "kW", "MBh", true, 1, KwToMbh},
        {rcMa, "lb/hr", "kg/s", false, 3600, 0.45359237},
    };
    for (const auto& c : cases) {
        TPlotUnits units;
        units.File.SetUnit(c.Column, UnitOf(c.Column, c.From));
        units.Shown.SetUnit(c.Column, UnitOf(c.Column, c.To));
        units.Differences = c.Differences;
        // The library takes the Btu as 1055.056 J, a part in ten million off its definition.
        EXPECT_NEAR(units.Show(c.Column, c.Value), c.Shown, 1e-6 * std::abs(c.Shown))
            << ResultsColumns[c.Column].Name << " " << c.From << " to " << c.To << (c.Differences ? ", difference" : "");
    }
}

TEST(PlotData, TheAxesShowTheirChosenUnitsTheRowsKeepTheFilesUnits)
{
    const auto rows = FixtureRows(TwoVariables);
    const TResultsInputs inputs = SummarizeInputs(rows);
    TPlotChoice choice = DefaultPlotChoice({1, 2, 0, 0}, inputs);
    choice.Unit[rcDBi] = UnitOf(rcDBi, "\u00B0F");
    choice.Unit[rcQt] = UnitOf(rcQt, "MBh");
    choice.Unit[rcVfi] = UnitOf(rcVfi, "fpm"); // the series: not on an axis
    const TPlotUnits units = PlotUnits(choice, TResultsUnits(), false);
    EXPECT_EQ(units.Shown.Label(rcDBi), "\u00B0F");
    EXPECT_EQ(units.Shown.Label(rcVfi), "m/s");

    TPlotData data = BuildPlotData(rows, inputs, choice);
    ShowInUnits(data, choice.X, units);
    ASSERT_EQ(data.Curves.size(), 4u);
    EXPECT_EQ(Keys(data), (std::vector<double>{2, 3, 4, 5}));
    std::size_t points = 0;
    for (const TPlotCurve& curve : data.Curves)
        for (const TPlotPiece& piece : curve.Pieces)
            for (std::size_t k = 0; k < piece.X.size(); ++k, ++points) {
                const TResultsRow& row = rows[piece.Rows[k]];
                EXPECT_NEAR(piece.X[k], row[rcDBi] * 1.8 + 32, 1e-9);
                EXPECT_NEAR(piece.Y[k], row[rcQt] * KwToMbh, 1e-6 * piece.Y[k]);
            }
    EXPECT_EQ(points, rows.size());
}

// B in inch-pound units, A in the engine's: paired and subtracted in A's units, B gives the
// differences it gives when it is in A's units itself.
TEST(PlotData, ASecondFileInOtherUnitsGivesTheSameDifferences)
{
    const auto a = FixtureRows(TwoVariables);
    auto b = a;
    b[7][rcQt] += 0.5;
    b[12][rcDBo] += 1;
    b[3][rcMa] = b[3][rcQt] = b[3][rcQs] = 0;

    TResultsUnits si, ip;
    const auto bSi = ReadText(FixtureText(b), si);
    const auto bIp = ReadText(FixtureTextIp(b), ip);
    ASSERT_EQ(ip.Label(rcVfi), "fpm");
    const auto expected = DifferenceRows(ComparePlotted(a, si, bSi, si));
    const auto got = DifferenceRows(ComparePlotted(a, si, bIp, ip));
    ASSERT_EQ(expected.size(), a.size() - 1); // all but the failed point
    ASSERT_EQ(got.size(), expected.size());

    // Both files round: half the last digit of each, the inch-pound one's in SI.
    const double ipDigit[ResultsColumnCount] = {1 / KgPerSToLbPerHr, 0.01 / M3PerSToCfm, 0.1 / MPerSToFpm, 0.01 / 1.8, 0.01 / 1.8,
                                                0.01 / 1.8,          0.001 / KwToMbh,    0.001 / KwToMbh,  0.01 / 1.8, 0.01 / 1.8};
    for (std::size_t r = 0; r < got.size(); ++r)
        for (int c = 0; c < ResultsColumnCount; ++c) {
            const double tolerance = IsResultsInput(c) ? 0 : (std::pow(10, -ResultsColumns[c].Decimals) + ipDigit[c]) / 2 + 1e-12;
            EXPECT_NEAR(got[r][c], expected[r][c], tolerance) << "row " << r << ", " << ResultsColumns[c].Name;
        }
}
