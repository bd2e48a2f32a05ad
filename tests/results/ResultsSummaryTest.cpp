// The summary's statistics against values worked out by hand.
#include "results/ResultsSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using TRow = std::array<double, ResultsColumnCount>;

// Five points: Vfi 1..5 and te 6, 6, 7, 7, 8 vary; DBi and WBi do not. Qt has ties (2, 4, 5, 4, 5),
// DBo falls with Vfi, WBo does not vary.
std::vector<TRow> HandMade()
{
    const double vfi[] = {1, 2, 3, 4, 5}, te[] = {6, 6, 7, 7, 8}, qt[] = {2, 4, 5, 4, 5}, dbo[] = {20, 18, 16, 14, 12};
    std::vector<TRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({0.5, 0.41, vfi[i], 27, 19, te[i], qt[i], qt[i], dbo[i], 15});
    return rows;
}

} // namespace

TEST(ResultsSummary, AverageRanksShareTies)
{
    EXPECT_EQ(AverageRanks({2, 4, 5, 4, 5}), (std::vector<double>{1, 2.5, 4.5, 2.5, 4.5}));
    EXPECT_EQ(AverageRanks({7, 7, 7}), (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(AverageRanks({3, 1, 2}), (std::vector<double>{3, 1, 2}));
}

// By hand: with x = Vfi, y = Qt the deviations are (-2, -1, 0, 1, 2) and (-2, 0, 1, 0, 1), so
// Sxy = 6, Sxx = 10, Syy = 6 and r = 6 / sqrt(60). The ranks of Qt are (1, 2.5, 4.5, 2.5, 4.5):
// Sxy = 7, Syy = 9, rho = 7 / sqrt(90). With x = te (mean 6.8): r = 3 / sqrt(2.8 * 6); its ranks
// (1.5, 1.5, 3.5, 3.5, 5) give rho = 7.25 / 9. te against DBo: r = -10 / sqrt(2.8 * 40), rho = -9 / sqrt(90).
TEST(ResultsSummary, CorrelationsOfAHandMadeFile)
{
    const TResultsSummary s = SummariseResults(HandMade());
    EXPECT_EQ(s.Rows, 5);
    ASSERT_EQ(s.VariedInputs, (std::vector<int>{rcVfi, rcTe}));
    struct Case {
        std::size_t Input;
        int Column;
        double Pearson, Spearman;
    } cases[] = {
        {0, rcQt, 6 / std::sqrt(60.0), 7 / std::sqrt(90.0)},
        {0, rcDBo, -1, -1},
        {1, rcQt, 3 / std::sqrt(16.8), 7.25 / 9},
        {1, rcDBo, -10 / std::sqrt(112.0), -9 / std::sqrt(90.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(s.Pearson[c.Input][static_cast<std::size_t>(c.Column)], c.Pearson, 1e-12) << c.Input << " " << c.Column;
        EXPECT_NEAR(s.Spearman[c.Input][static_cast<std::size_t>(c.Column)], c.Spearman, 1e-12) << c.Input << " " << c.Column;
    }
    // A result that does not vary has no correlation, and an input none with the inputs.
    EXPECT_TRUE(std::isnan(s.Pearson[0][rcWBo]));
    EXPECT_TRUE(std::isnan(s.Spearman[1][rcWBo]));
    EXPECT_TRUE(std::isnan(s.Pearson[0][rcTe]));

    EXPECT_EQ(s.Columns[rcVfi].Min, 1);
    EXPECT_EQ(s.Columns[rcVfi].Mean, 3);
    EXPECT_EQ(s.Columns[rcVfi].Max, 5);
    EXPECT_DOUBLE_EQ(s.Columns[rcTe].Mean, 6.8);
    EXPECT_EQ(s.Columns[rcQt].Mean, 4);
}

TEST(ResultsSummary, OnePointHasNoCorrelations)
{
    const TResultsSummary s = SummariseResults({HandMade().front()});
    EXPECT_TRUE(s.VariedInputs.empty());
    EXPECT_EQ(s.Columns[rcDBo].Min, 20);
    EXPECT_TRUE(std::isnan(PearsonCorrelation({1}, {2})));
}
