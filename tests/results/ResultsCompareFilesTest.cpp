// Two files compared without holding them: the pass side by side, the hash join either way round
// and the comparison of rows in memory give one report, whatever the order of B's lines.
#include "results/ResultsCompare.h"
#include "results/ResultsReader.h"

#include "../plot/ResultsFixture.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

void ExpectSameReport(const TResultsComparison& got, const TResultsComparison& want, const std::string& what)
{
    EXPECT_EQ(got.RowsA, want.RowsA) << what;
    EXPECT_EQ(got.RowsB, want.RowsB) << what;
    EXPECT_EQ(got.Shared, want.Shared) << what;
    EXPECT_EQ(got.OnlyA, want.OnlyA) << what;
    EXPECT_EQ(got.OnlyB, want.OnlyB) << what;
    EXPECT_EQ(got.Compared, want.Compared) << what;
    EXPECT_EQ(got.FailedA, want.FailedA) << what;
    EXPECT_EQ(got.FailedB, want.FailedB) << what;
    EXPECT_EQ(got.FailedBoth, want.FailedBoth) << what;
    EXPECT_EQ(got.PointsOutside, want.PointsOutside) << what;
    for (int c : ResultsOutputColumns) {
        const TColumnDifference &g = got.Columns[static_cast<std::size_t>(c)], &w = want.Columns[static_cast<std::size_t>(c)];
        EXPECT_EQ(g.MaxAbs, w.MaxAbs) << what << " column " << c;
        EXPECT_EQ(g.MaxAbsAt, w.MaxAbsAt) << what << " column " << c;
        EXPECT_EQ(g.MaxRel, w.MaxRel) << what << " column " << c;
        EXPECT_EQ(g.RelPoints, w.RelPoints) << what << " column " << c;
        EXPECT_EQ(g.Outside, w.Outside) << what << " column " << c;
        // Sums in another order: equal to the last bits of the printed digits and far below.
        EXPECT_NEAR(g.MeanAbs, w.MeanAbs, 1e-12 * (1 + w.MeanAbs)) << what << " column " << c;
        EXPECT_NEAR(g.MeanRel, w.MeanRel, 1e-12 * (1 + w.MeanRel)) << what << " column " << c;
    }
    ASSERT_EQ(got.Points.size(), want.Points.size()) << what;
    for (std::size_t i = 0; i < got.Points.size(); ++i) {
        EXPECT_EQ(got.Points[i].Inputs, want.Points[i].Inputs) << what << " point " << i;
        EXPECT_EQ(got.Points[i].Status, want.Points[i].Status) << what << " point " << i;
        EXPECT_EQ(got.Points[i].Difference, want.Points[i].Difference) << what << " point " << i;
    }
}

} // namespace

TEST(ResultsCompareFiles, StreamingAndHashJoinGiveOneReport)
{
    TTempDir dir;
    std::vector<TResultsRow> a = FixtureRows({{rcVfi, {1, 1.5, 2, 2.5, 3, 3.5}},
                                              {rcDBi, {24, 26, 28, 30, 32}},
                                              {rcWBi, {16, 17, 18, 19}},
                                              {rcTe, {-2, 0, 2, 4, 6, 8, 10}}});
    for (std::size_t i = 0; i < a.size(); i += 37)
        a[i][rcMa] = a[i][rcQt] = a[i][rcQs] = 0; // failed in A
    std::vector<TResultsRow> b = a;
    for (std::size_t i = 5; i < b.size(); i += 41)
        b[i][rcQt] += 0.25 * static_cast<double>(i % 3); // some moved, some by as much as others
    for (std::size_t i = 11; i < b.size(); i += 53)
        b[i][rcMa] = b[i][rcQt] = b[i][rcQs] = 0; // failed in B
    TCompareTolerances tolerances{};
    tolerances[rcQt] = TCompareTolerance{0.3, false};

    std::mt19937 random(7);
    std::vector<TResultsRow> shuffled = b;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<TResultsRow> fewer;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (i % 10 != 3)
            fewer.push_back(b[i]);
    std::vector<TResultsRow> more = b;
    more.push_back(FixtureRow(4, 24, 16, 0));
    more.insert(more.begin() + 100, FixtureRow(4.5, 24, 16, 0));

    Spit(dir / "a.csv", FixtureText(a));
    const struct {
        const char* Name;
        std::vector<TResultsRow> Rows;
        bool Streams;
    } cases[] = {{"same order", b, true}, {"shuffled", shuffled, false}, {"fewer", fewer, false}, {"more", more, false}};
    for (const auto& c : cases) {
        Spit(dir / "b.csv", FixtureText(c.Rows));
        // The rows as the files hold them, at their written decimals, compared in memory.
        const std::vector<TResultsRow> rowsA = LoadResultsTable(dir / "a.csv").Rows, rowsB = LoadResultsTable(dir / "b.csv").Rows;
        const TResultsComparison want = CompareResultsInUnits(rowsA, TResultsUnits(), rowsB, TResultsUnits(), TResultsUnits(), tolerances);
        ASSERT_GT(want.Shared, 500) << c.Name;
        ASSERT_GT(want.PointsOutside, 10) << c.Name;
        for (unsigned workers : {1u, 3u}) {
            const TComparedFiles streamed =
                CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, true, workers, TCompareMethod::Auto);
            const TComparedFiles joined =
                CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, true, workers, TCompareMethod::HashJoin);
            EXPECT_EQ(streamed.Streamed, c.Streams) << c.Name;
            EXPECT_FALSE(joined.Streamed) << c.Name;
            ExpectSameReport(streamed.Comparison, want, std::string(c.Name) + ", streamed");
            ExpectSameReport(joined.Comparison, want, std::string(c.Name) + ", hash join");
            // The same pair the other way round: A now the smaller or the larger.
            const TComparedFiles back =
                CompareResultsFiles(dir / "b.csv", dir / "a.csv", std::nullopt, tolerances, false, workers, TCompareMethod::HashJoin);
            TResultsComparison wantBack = CompareResultsInUnits(rowsB, TResultsUnits(), rowsA, TResultsUnits(), TResultsUnits(), tolerances);
            wantBack.Points.clear(); // not asked for
            ExpectSameReport(back.Comparison, wantBack, std::string(c.Name) + ", B against A");
        }
    }

    // B in inch-pound units: pairs at the coarser digits whichever way it is read.
    Spit(dir / "b.csv", FixtureTextIp(b));
    Spit(dir / "s.csv", FixtureTextIp(shuffled));
    const TComparedFiles ip = CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, true, 2);
    const TComparedFiles ipShuffled = CompareResultsFiles(dir / "a.csv", dir / "s.csv", std::nullopt, tolerances, true, 2);
    EXPECT_TRUE(ip.Streamed);
    EXPECT_FALSE(ipShuffled.Streamed);
    EXPECT_EQ(ip.Comparison.Shared, static_cast<std::int64_t>(a.size()));
    ExpectSameReport(ipShuffled.Comparison, ip.Comparison, "inch-pound, shuffled");

    // A point twice is refused on either path, naming its rows.
    std::vector<TResultsRow> twice = b;
    twice.push_back(b[40]);
    Spit(dir / "b.csv", FixtureText(twice));
    for (TCompareMethod method : {TCompareMethod::Auto, TCompareMethod::HashJoin})
        try {
            CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, false, 2, method);
            ADD_FAILURE() << "a point twice was compared";
        } catch (const EDuplicatePoint& e) {
            EXPECT_TRUE(e.InB);
            EXPECT_EQ(e.First, 40u);
            EXPECT_EQ(e.Second, b.size());
        }
    // Both files the same order and the same point twice: found side by side too.
    Spit(dir / "a.csv", FixtureText(twice));
    EXPECT_THROW(CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, false, 2), EDuplicatePoint);
}

// The held file keeps each column at the narrowest width that gives its values back: values that
// outgrow 2 bytes, then 4, or carry more digits than the column's, on chunks of rows already held,
// come back as they were read.
TEST(ResultsCompareFiles, HeldValuesOfAnyWidthComeBackAsRead)
{
    TTempDir dir;
    const int count = 140000;
    std::string a(ResultsHeader), b(ResultsHeader);
    std::vector<std::string> linesB;
    char line[256];
    for (int i = 0; i < count; ++i) {
        const double vf = 1 + (i % 100) * 0.01, dbi = 20 + (i / 100 % 100) * 0.1, wbi = 10 + (i / 10000) * 0.05;
        // Qai takes more digits, Qt outgrows 2 bytes and Qs 4 as the file goes on; DBo crosses 0.
        const double qai = i < 120000 ? 1 + (i % 7) * 0.001 : 1.0000001 * (1 + i % 7);
        const double qt = i < 70000 ? 12.5 + (i % 11) * 0.001 : 40000 + (i % 13) * 0.001;
        const double qs = i < 130000 ? 9.25 : 3e7 + (i % 5) * 0.5;
        const double dbo = (i % 9 - 4) * 0.01;
        std::snprintf(line, sizeof line, "%.3f, %.7f, %.2f, %.2f, %.2f, 5.00, %.3f, %.3f, %.2f, %.2f\r\n", 1.2 + (i % 3) * 0.001,
                      qai, vf, dbi, wbi, qt, qs, dbo, 14.1 - (i % 4) * 0.01);
        a += line;
        if (i % 7 == 3)
            continue; // B, smaller, is the file held
        std::snprintf(line, sizeof line, "%.3f, %.7f, %.2f, %.2f, %.2f, 5.00, %.3f, %.3f, %.2f, %.2f\r\n", 1.2 + (i % 3) * 0.001,
                      qai, vf, dbi, wbi, qt + (i % 17 == 0 ? 0.002 : 0), qs, dbo, 14.1 - (i % 4) * 0.01);
        linesB.push_back(line);
    }
    std::mt19937 random(3);
    std::shuffle(linesB.begin(), linesB.end(), random);
    for (const std::string& l : linesB)
        b += l;
    Spit(dir / "a.csv", a);
    Spit(dir / "b.csv", b);
    TCompareTolerances tolerances{};
    tolerances[rcQt] = TCompareTolerance{0.001, false};
    const std::vector<TResultsRow> rowsA = LoadResultsTable(dir / "a.csv").Rows, rowsB = LoadResultsTable(dir / "b.csv").Rows;
    const TResultsComparison want = CompareResultsInUnits(rowsA, TResultsUnits(), rowsB, TResultsUnits(), TResultsUnits(), tolerances);
    ASSERT_EQ(want.Shared, count - count / 7);
    ASSERT_GT(want.PointsOutside, 1000);
    const TComparedFiles joined = CompareResultsFiles(dir / "a.csv", dir / "b.csv", std::nullopt, tolerances, true, 2);
    EXPECT_FALSE(joined.Streamed);
    ExpectSameReport(joined.Comparison, want, "B held");
    TResultsComparison wantBack = CompareResultsInUnits(rowsB, TResultsUnits(), rowsA, TResultsUnits(), TResultsUnits(), tolerances);
    const TComparedFiles back = CompareResultsFiles(dir / "b.csv", dir / "a.csv", std::nullopt, tolerances, true, 2);
    ExpectSameReport(back.Comparison, wantBack, "B held, as A");
}
