// Sampling designs and point lists: the generator against its published outputs, Latin hypercube
// strata, Sobol' points against the published table, and the walker setting a design's inputs.
#include "FakeCoil.h"
#include "study/PointList.h"
#include "study/SplitMix64.h"
#include "study/SweepDesign.h"
#include "study/SweepGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

std::vector<double> Column(const TSweepDesign& design, int input)
{
    std::vector<double> values;
    for (std::int64_t k = 0; k < design.PointCount(); ++k)
        values.push_back(design.Value(k, input));
    return values;
}

} // namespace

// Outputs of Vigna's reference splitmix64.c: seed 1477776061723855037 as recorded in the Rust
// rand_xoshiro crate's reference test, seed 1234567 as on Rosetta Code's "Pseudo-random
// numbers/Splitmix64" page.
TEST(SplitMix64, FirstOutputsAreThePublishedOnes)
{
    struct Case {
        std::uint64_t Seed;
        std::array<std::uint64_t, 5> Outputs;
    } cases[] = {
        {1477776061723855037u,
         {1985237415132408290u, 2979275885539914483u, 13511426838097143398u, 8488337342461049707u, 15141737807933549159u}},
        {1234567u,
         {6457827717110365317u, 3203168211198807973u, 9817491932198370423u, 4593380528125082431u, 16408922859458223821u}},
    };
    for (const Case& c : cases) {
        TSplitMix64 stream(c.Seed);
        for (std::size_t n = 0; n < c.Outputs.size(); ++n) {
            EXPECT_EQ(stream.Next(), c.Outputs[n]) << "seed " << c.Seed << ", output " << n;
            EXPECT_EQ(SplitMix64::At(c.Seed, n), c.Outputs[n]) << "seed " << c.Seed << ", output " << n << " reached directly";
        }
    }
}

TEST(SplitMix64, DoublesComeFromTheTop53Bits)
{
    EXPECT_EQ(SplitMix64::Unit(0), 0.0);
    EXPECT_EQ(SplitMix64::Unit(0x7FF), 0.0);                 // the low 11 bits do not count
    EXPECT_EQ(SplitMix64::Unit(0x800), std::ldexp(1.0, -53)); // the lowest of the 53
    EXPECT_EQ(SplitMix64::Unit(0x8000000000000000u), 0.5);
    EXPECT_EQ(SplitMix64::Unit(~std::uint64_t{0}), 1.0 - std::ldexp(1.0, -53));
}

TEST(SplitMix64, BelowTakesEveryValueOfItsRange)
{
    TSplitMix64 stream(7);
    for (std::uint64_t bound : {1u, 2u, 3u, 10u}) {
        std::vector<int> seen(bound);
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t r = stream.Below(bound);
            ASSERT_LT(r, bound);
            ++seen[r];
        }
        for (std::uint64_t v = 0; v < bound; ++v)
            EXPECT_GT(seen[v], 1000 / static_cast<int>(bound) / 2) << "bound " << bound << ", value " << v;
    }
}

// Every input's range cut into N equal strata holds exactly one of its N values, whatever N, the
// seed and the direction of the range.
TEST(SweepDesign, LatinHypercubeHasOneValuePerStratum)
{
    const std::vector<TDesignRange> ranges{{0, 2, 5}, {1, 35, 25}, {2, -1, 1}, {3, 4, 8}};
    for (std::int64_t n : {1, 2, 7, 100, 1000}) {
        for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, DefaultDesignSeed, ~std::uint64_t{0}}) {
            const auto design = MakeSamplingDesign(TDesignKind::dkLhs, ranges, n, seed);
            ASSERT_EQ(design->PointCount(), n);
            for (int i = 0; i < 4; ++i) {
                const TDesignRange& r = ranges[static_cast<std::size_t>(i)];
                std::vector<double> place;
                for (double v : Column(*design, i))
                    place.push_back((v - r.Start) / (r.End - r.Start) * static_cast<double>(n));
                std::sort(place.begin(), place.end());
                for (std::size_t j = 0; j < place.size(); ++j) {
                    EXPECT_GE(place[j], static_cast<double>(j) - 1e-9) << "N " << n << ", seed " << seed << ", input " << i;
                    EXPECT_LE(place[j], static_cast<double>(j + 1) + 1e-9) << "N " << n << ", seed " << seed << ", input " << i;
                }
            }
        }
    }
    // Each input has an order of its own, and another seed gives other points.
    const auto a = MakeSamplingDesign(TDesignKind::dkLhs, ranges, 100, 1);
    const auto b = MakeSamplingDesign(TDesignKind::dkLhs, ranges, 100, 2);
    std::vector<int> stratum0, stratum1;
    for (std::int64_t k = 0; k < 100; ++k) {
        stratum0.push_back(static_cast<int>((a->Value(k, 0) - 2) / 3 * 100));
        stratum1.push_back(static_cast<int>((a->Value(k, 2) + 1) / 2 * 100));
    }
    EXPECT_NE(stratum0, stratum1);
    EXPECT_NE(Column(*a, 0), Column(*b, 0));
}

TEST(SweepDesign, RandomPointsAreUniformAndFollowTheSeed)
{
    const std::vector<TDesignRange> ranges{{1, 20, 30}, {3, 0, 1}};
    const auto design = MakeSamplingDesign(TDesignKind::dkRandom, ranges, 10000, 42);
    for (int i = 0; i < 2; ++i) {
        const TDesignRange& r = ranges[static_cast<std::size_t>(i)];
        std::array<int, 10> deciles{};
        for (double v : Column(*design, i)) {
            ASSERT_GE(v, r.Start);
            ASSERT_LT(v, r.End);
            ++deciles[static_cast<std::size_t>((v - r.Start) / (r.End - r.Start) * 10)];
        }
        // 1000 expected in each; the binomial's standard deviation is 30.
        for (int count : deciles)
            EXPECT_NEAR(count, 1000, 150) << "input " << i;
    }
    const std::vector<double> first = Column(*design, 0);
    EXPECT_EQ(Column(*MakeSamplingDesign(TDesignKind::dkRandom, ranges, 50, 42), 0),
              std::vector<double>(first.begin(), first.begin() + 50))
        << "the first points do not depend on how many are drawn";
    EXPECT_NE(Column(*MakeSamplingDesign(TDesignKind::dkRandom, ranges, 50, 43), 0),
              Column(*MakeSamplingDesign(TDesignKind::dkRandom, ranges, 50, 42), 0));
    EXPECT_EQ(Column(*MakeSamplingDesign(TDesignKind::dkRandom, ranges, 50, std::nullopt), 1),
              Column(*MakeSamplingDesign(TDesignKind::dkRandom, ranges, 50, DefaultDesignSeed), 1));
}

// The first ten points in three dimensions as Joe and Kuo publish them with their generator
// (web.maths.unsw.edu.au/~fkuo/sobol/), Gray-code order from the origin; the fourth dimension
// (s 3, a 1, m 1 3 1, so m_4 = 5) worked out by hand from the recurrence.
TEST(SweepDesign, SobolPointsAreThePublishedOnes)
{
    const double table[10][4] = {
        {0, 0, 0, 0},
        {0.5, 0.5, 0.5, 0.5},
        {0.75, 0.25, 0.25, 0.25},
        {0.25, 0.75, 0.75, 0.75},
        {0.375, 0.375, 0.625, 0.875},
        {0.875, 0.875, 0.125, 0.375},
        {0.625, 0.125, 0.875, 0.625},
        {0.125, 0.625, 0.375, 0.125},
        {0.1875, 0.3125, 0.9375, 0.4375},
        {0.6875, 0.8125, 0.4375, 0.9375},
    };
    const auto design = MakeSamplingDesign(TDesignKind::dkSobol, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}, 10, std::nullopt);
    for (int k = 0; k < 10; ++k)
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(design->Value(k, d), table[k][d]) << "point " << k << ", dimension " << d + 1;
    // On a range: START at the origin, END never reached.
    const auto ranged = MakeSamplingDesign(TDesignKind::dkSobol, {{1, 20, 30}}, 4, std::nullopt);
    EXPECT_EQ(Column(*ranged, 0), (std::vector<double>{20, 25, 27.5, 22.5}));
}

// A digital shift keeps what makes the sequence worth having: the first 2^m points put one value
// in each of the 2^m equal strata of every input.
TEST(SweepDesign, ShiftedSobolKeepsItsStrata)
{
    const std::vector<TDesignRange> ranges{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}};
    const auto plain = MakeSamplingDesign(TDesignKind::dkSobol, ranges, 64, std::nullopt);
    const auto shifted = MakeSamplingDesign(TDesignKind::dkSobol, ranges, 64, 5);
    for (int d = 0; d < 4; ++d) {
        std::vector<int> strata;
        for (double v : Column(*shifted, d))
            strata.push_back(static_cast<int>(v * 64));
        std::sort(strata.begin(), strata.end());
        for (int j = 0; j < 64; ++j)
            EXPECT_EQ(strata[static_cast<std::size_t>(j)], j) << "dimension " << d + 1;
        EXPECT_NE(Column(*shifted, d), Column(*plain, d));
    }
    EXPECT_NE(Column(*shifted, 0), Column(*MakeSamplingDesign(TDesignKind::dkSobol, ranges, 64, 6), 0));
}

TEST(SweepDesign, SampleCountsOutOfRangeAreRefused)
{
    const std::vector<TDesignRange> one{{0, 2, 5}};
    EXPECT_THROW(MakeSamplingDesign(TDesignKind::dkLhs, one, 0, 1), std::invalid_argument);
    EXPECT_THROW(MakeSamplingDesign(TDesignKind::dkLhs, one, MaxLhsSamples + 1, 1), std::invalid_argument);
    EXPECT_THROW(MakeSamplingDesign(TDesignKind::dkSobol, one, MaxSobolSamples + 1, 1), std::invalid_argument);
    EXPECT_THROW(MakeSamplingDesign(TDesignKind::dkRandom, {}, 10, 1), std::invalid_argument);
}

// The grid's walker sets every input of a design at every point, in the design's order, with the
// calls a grid makes on entering a level, also when the walk starts in the middle.
TEST(SweepDesign, WalkerSetsEachPointsInputs)
{
    const auto design = MakePointListDesign({3, 0}, {4, 2, 5, 2.5, 6, 3, 7, 3.5});
    const TSweepGrid grid = TSweepGrid::FromDesign(design);
    ASSERT_EQ(grid.PointCount(), 4);
    ASSERT_EQ(grid.LevelCount(), 2);
    TFakeCoil fake;
    std::vector<std::array<double, 4>> seen;
    WalkGrid(grid, TFakeCoil::Wrap(&fake), 1, 4, [&](std::int64_t) {
        seen.push_back({fake.Vfi, fake.DBi, fake.WBi, fake.te});
        return true;
    });
    const std::vector<std::array<double, 4>> expected{{2.5, 26, 18, 5}, {3, 26, 18, 6}, {3.5, 26, 18, 7}};
    EXPECT_EQ(seen, expected);
    const std::vector<std::string> onePoint{"Set_te 5",       "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 1.5",
                                            "Set_Vfi 2.5",    "Get_CoilModel", "Set_CoilModel", "Get_Vfi", "Set_Vfi 2.5"};
    ASSERT_GE(fake.Calls.size(), onePoint.size());
    EXPECT_EQ(std::vector<std::string>(fake.Calls.begin(), fake.Calls.begin() + 10), onePoint);
}

TEST(PointList, ReadsHeaderNamesAndLineEnds)
{
    struct Case {
        const char* Text;
        std::vector<int> Inputs;
        std::vector<double> Values;
    } cases[] = {
        {"vf,dbi\n2,25\n3.5,30\n", {0, 1}, {2, 25, 3.5, 30}},
        {"TE,Air Velocity\r\n4,2\r\n8,5\r\n", {3, 0}, {4, 2, 8, 5}},
        {"\xEF\xBB\xBF\"wet bulb on\" , Dbi\n 16 , +27\n\n17,-1e1", {2, 1}, {16, 27, 17, -10}},
        {"suction\n6\n", {3}, {6}},
    };
    for (const Case& c : cases) {
        const TPointList list = ParsePointList(c.Text, "p.csv");
        EXPECT_EQ(list.Inputs, c.Inputs) << c.Text;
        EXPECT_EQ(list.Values, c.Values) << c.Text;
    }
}

TEST(PointList, BadFilesNameTheLineAndColumn)
{
    struct Case {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"vf,speed\n2,3\n", "p.csv, line 1, column 2: \"speed\" is not an input"},
        {"vf,dbi,Air Velocity\n2,3,4\n", "p.csv, line 1, column 3: \"Air Velocity\" names the input of column 1 again"},
        {"vf,dbi\r\n2,25\r\n3,abc\r\n", "p.csv, line 3, column 2 (dbi): \"abc\" is not a number"},
        {"vf,dbi\n2,25\n\n3\n", "p.csv, line 4, column 2 (dbi): no value"},
        {"vf,dbi\n2,25,1\n", "p.csv, line 2, column 3: \"1\" has no column"},
        {"vf,dbi\n2,\n", "p.csv, line 2, column 2 (dbi): \"\" is not a number"},
        {"vf\ninf\n", "p.csv, line 2, column 1 (vf): \"inf\" is not a number"},
        {"vf\n2,5\n", "p.csv, line 2, column 2: \"5\" has no column"},
        {"te,wbi,dbi\n4,19\n", "p.csv, line 2, column 3 (dbi): no value"},
        {"vf,dbi\n", "p.csv has a header but no points"},
        {"\r\n", "p.csv is empty"},
    };
    for (const Case& c : cases) {
        try {
            ParsePointList(c.Text, "p.csv");
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const EPointListError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}
