// The grid order: point index to loop values, walks that start anywhere, slices.
#include "FakeCoil.h"
#include "study/SweepGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The table with all four variables checked, nested in table order, with these counts.
TSweepGrid GridOf(const std::array<std::int32_t, 4>& counts)
{
    TLoopVariables vars = DefaultLoopVariables();
    for (int i = 0; i < LoopVariableCount; ++i) {
        vars[i].Count = counts[static_cast<std::size_t>(i)];
        if (!vars[i].Checked)
            RenumberOnCheck(vars, i);
    }
    std::array<double, LoopVariableCount> steps{};
    for (int i = 0; i < LoopVariableCount; ++i)
        steps[static_cast<std::size_t>(i)] = LoopStep(vars[i]);
    return TSweepGrid::FromTable(vars, steps);
}

// The positions in the order four nested loops visit them: the independent reference.
std::vector<TSweepGrid::TPositions> NestedLoops(const std::array<std::int32_t, 4>& c)
{
    std::vector<TSweepGrid::TPositions> all;
    for (std::int32_t a = 0; a < c[0]; ++a)
        for (std::int32_t b = 0; b < c[1]; ++b)
            for (std::int32_t d = 0; d < c[2]; ++d)
                for (std::int32_t e = 0; e < c[3]; ++e)
                    all.push_back({a, b, d, e});
    return all;
}

} // namespace

TEST(SweepGrid, PointIndexGivesTheNestedLoopsPositions)
{
    for (const auto& counts : {std::array<std::int32_t, 4>{3, 4, 5, 2}, {1, 1, 1, 1}, {2, 1, 3, 1}, {1, 7, 1, 2}}) {
        const TSweepGrid grid = GridOf(counts);
        const auto reference = NestedLoops(counts);
        ASSERT_EQ(grid.PointCount(), static_cast<std::int64_t>(reference.size()));
        for (std::size_t k = 0; k < reference.size(); ++k)
            ASSERT_EQ(grid.Positions(static_cast<std::int64_t>(k)), reference[k]) << "point " << k;
    }
}

TEST(SweepGrid, ACountBelowOneLeavesNoPoints)
{
    EXPECT_EQ(GridOf({3, 0, 5, 2}).PointCount(), 0);
    EXPECT_EQ(GridOf({3, 4, -2, 2}).PointCount(), 0);
}

// However a walk starts, each point sees the inputs the nested loops give it (i x step + start
// of each variable), and each input is set whenever its loop takes a new value.
TEST(SweepGrid, WalkFromAnyPointSetsThatPointsInputs)
{
    const std::array<std::int32_t, 4> counts{3, 2, 4, 3};
    const TSweepGrid grid = GridOf(counts);
    const auto reference = NestedLoops(counts);
    const TLoopVariables defaults = DefaultLoopVariables();
    for (std::int64_t first : {0, 1, 5, 11, 12, 40, 71}) {
        TFakeCoil fake;
        const TKoruCoil coil = TFakeCoil::Wrap(&fake);
        std::int64_t expected = first;
        WalkGrid(grid, coil, first, grid.PointCount(), [&](std::int64_t k) {
            EXPECT_EQ(k, expected++);
            const auto& pos = reference[static_cast<std::size_t>(k)];
            const double got[4] = {fake.Vfi, fake.DBi, fake.WBi, fake.te};
            for (int v = 0; v < 4; ++v) {
                const auto& d = defaults[v];
                const double step = (d.End - d.Start) / (counts[static_cast<std::size_t>(v)] - 1);
                EXPECT_DOUBLE_EQ(got[v], pos[static_cast<std::size_t>(v)] * step + d.Start) << "point " << k << " input " << v;
            }
            return true;
        });
        EXPECT_EQ(expected, grid.PointCount());
        // The first point sets all four inputs, then the innermost one changes at every point.
        const auto sets = std::count_if(fake.Calls.begin(), fake.Calls.end(), [](const std::string& c) {
            return c.rfind("Set_te", 0) == 0;
        });
        EXPECT_EQ(sets, grid.PointCount() - first);
    }
}

TEST(SweepGrid, WalkEndsWhenThePointSaysSo)
{
    const TSweepGrid grid = GridOf({2, 2, 2, 2});
    TFakeCoil fake;
    int visits = 0;
    WalkGrid(grid, TFakeCoil::Wrap(&fake), 3, 16, [&](std::int64_t k) { return ++visits, k < 6; });
    EXPECT_EQ(visits, 4); // points 3, 4, 5, 6
}

// Slices are contiguous, cover the grid once, and differ in size by at most one point.
TEST(SweepGrid, SlicesCoverTheGridOnce)
{
    const TSweepGrid grid = GridOf({3, 4, 5, 2}); // 120 points
    for (std::int64_t parts : {1, 2, 3, 7, 119, 120, 121, 1000}) {
        EXPECT_EQ(grid.SliceStart(0, parts), 0);
        EXPECT_EQ(grid.SliceStart(parts, parts), 120) << parts;
        std::int64_t smallest = 120, largest = 0;
        for (std::int64_t p = 0; p < parts; ++p) {
            const std::int64_t size = grid.SliceStart(p + 1, parts) - grid.SliceStart(p, parts);
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
        }
        EXPECT_GE(smallest, 0);
        EXPECT_LE(largest - smallest, 1) << parts;
        EXPECT_EQ(largest, (120 + parts - 1) / parts) << parts;
    }
}
