/*
 * Checks RateCoil, which turns coil data and an entering air state into capacity and leaving air,
 * or into an error code. The expectations come from several sides: energy and moisture balances
 * over a grid, the direction in which capacity moves with each input, an example worked by hand,
 * and the edges of the accepted range. Tests that look at the code call RateCoil directly, the
 * others go through Rated. The last test compares ratings that reuse a TCoilAirSide with fresh
 * ones.
 */
#include "RatedCoil.h"
#include "engine/sim/CoilRating.h"
#include "psychro/Psychrometrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The first catalogue entry. The worked numbers below hold for its data, so reordering the
// catalogue or changing that entry makes them fail.
const TCoilSpec& DefaultCoil()
{
    return CoilCatalogue().front();
}

// Entering states from dry to saturated, hot to near freezing.
struct TEntering {
    double DBi, WBi;
};
// The wet bulb stays at or below the dry bulb in each pair and does not pass 32 °C, so these
// states are not refused for their humidity.
const TEntering Entering[] = {
    {5.0, 3.0},   {12.0, 10.0}, {12.0, 6.0},  {20.0, 19.0}, {20.0, 14.0}, {20.0, 9.0},
    {27.0, 19.0}, {27.0, 24.0}, {27.0, 15.0}, {27.0, 27.0}, {35.0, 24.0}, {35.0, 28.0},
    {35.0, 17.0}, {45.0, 25.0}, {45.0, 32.0}, {45.0, 20.0},
};
const double Velocities[] = {0.5, 1.0, 1.5, 2.5, 3.5, 5.0};
const double Suctions[] = {-15.0, -5.0, 0.0, 5.0, 10.0, 15.0, 20.0};

} // namespace

TEST(CoilRating, DefaultCoilAtTheRatingPoint)
{
    const TCoilSpec& coil = DefaultCoil();
    // With a face of exactly 1 m² the volume flow equals the face velocity, which the check of Qai
    // below relies on.
    ASSERT_DOUBLE_EQ(coil.FaceArea, 1.0);
    const TCoilResults r = Rated(coil, {2.5, 27.0, 19.0, 5.0});
    EXPECT_GE(r.Qt, 35.0);
    EXPECT_LE(r.Qt, 60.0);
    EXPECT_TRUE(r.Wet);
    // A sensible-heat ratio and leaving state an engineer would expect from such a coil.
    EXPECT_GT(r.Qs / r.Qt, 0.6);
    EXPECT_LT(r.Qs / r.Qt, 0.9);
    EXPECT_GT(r.DBo, 10.0);
    EXPECT_LT(r.DBo, 18.0);
    // Mass flow from the entering volume flow and specific volume, per kg of dry air.
    EXPECT_DOUBLE_EQ(r.Qai, 2.5);
    const double v = Psychro::SpecificVolume(27.0, Psychro::HumRatio(27.0, 19.0));
    EXPECT_NEAR(r.ma, 2.5 / v, 1e-9);
}

TEST(CoilRating, ResultsObeyThePhysicsOverAGrid)
{
    for (const TCoilSpec& coil : CoilCatalogue()) {
        for (const double vf : Velocities) {
            for (const TEntering e : Entering) {
                for (const double te : Suctions) {
                    // Suction at or above the entering air leaves nothing to cool, and the engine
                    // refuses it.
                    if (te >= e.DBi)
                        continue;
                    const TCoilInputs in{vf, e.DBi, e.WBi, te};
                    const std::string where = Describe(coil, in);
                    TCoilResults r{};
                    const int code = RateCoil(coil, in, r);
                    // Frost is accepted only with suction below 0 °C. The surface cannot be colder
                    // than the refrigerant, so a frost code at a warmer suction fails the
                    // assertion that follows.
                    if (code == ceFrost && te < 0.0)
                        continue;
                    ASSERT_EQ(code, 0) << where;
                    EXPECT_GE(r.Qs, 0.0) << where;
                    // The difference between total and sensible capacity is the heat of
                    // condensation, which cannot be negative.
                    EXPECT_LE(r.Qs, r.Qt) << where;
                    EXPECT_LE(r.WBo, r.DBo) << where;
                    EXPECT_LT(te, r.DBo) << where;
                    EXPECT_LE(r.DBo, e.DBi) << where;
                    EXPECT_NEAR(r.Qai, vf * coil.FaceArea, 1e-12) << where;

                    const double wIn = Psychro::HumRatio(e.DBi, e.WBi);
                    const double wOut = Psychro::HumRatio(r.DBo, r.WBo);
                    // The leaving humidity is worked back from the dry and wet bulb, so a dry coil
                    // returns the entering value only to within rounding; the small margins allow
                    // for that.
                    EXPECT_LE(wOut, wIn * (1.0 + 1e-9) + 1e-12) << where << ": the coil adds moisture";
                    const double dh = Psychro::Enthalpy(e.DBi, wIn) - Psychro::Enthalpy(r.DBo, wOut);
                    // The capacity must match mass flow times enthalpy drop within half a percent,
                    // 0.2 kW in 40 kW.
                    EXPECT_NEAR(r.Qt, r.ma * dh, 0.005 * r.Qt) << where << ": energy balance";
                }
            }
        }
    }
}

TEST(CoilRating, CapacityRisesWithVelocityAndWetBulbAndFallsWithSuction)
{
    for (const TCoilSpec& coil : CoilCatalogue()) {
        for (const TEntering e : {TEntering{27.0, 19.0}, TEntering{35.0, 20.0}, TEntering{20.0, 12.0}}) {
            for (const double te : {1.0, 5.0, 12.0}) {
                double previous = 0.0;
                // Steps of 0.25 are exact in binary, so the sum lands on 5.0 and the last of the
                // 19 velocities is not lost to rounding.
                for (double vf = 0.5; vf <= 5.0; vf += 0.25) {
                    const double qt = Rated(coil, {vf, e.DBi, e.WBi, te}).Qt;
                    EXPECT_GT(qt, previous) << Describe(coil, {vf, e.DBi, e.WBi, te});
                    previous = qt;
                }
                // Each sweep begins its own comparison. The wet bulb rises to the dry bulb or to
                // the highest the engine takes, whichever is lower: 27 °C air runs from 15 to 27,
                // but 35 °C air stops at 32.
                previous = 0.0;
                // From nearly dry air, where the coil runs dry, to saturated air.
                for (double wb = e.DBi - 12.0; wb <= std::min(e.DBi, CoilMaxWetBulb); wb += 0.5) {
                    const double qt = Rated(coil, {2.5, e.DBi, wb, te}).Qt;
                    EXPECT_GT(qt, previous) << Describe(coil, {2.5, e.DBi, wb, te});
                    previous = qt;
                }
            }
            // Capacity falls in this sweep, so the comparison starts from infinity. The suction
            // stays strictly below the dry bulb, so 20 °C air ends at 19.5.
            double previous = Inf;
            for (double te = 0.0; te < std::min(e.DBi, CoilMaxSuction); te += 0.5) {
                const double qt = Rated(coil, {2.5, e.DBi, e.WBi, te}).Qt;
                EXPECT_LT(qt, previous) << Describe(coil, {2.5, e.DBi, e.WBi, te});
                previous = qt;
            }
        }
    }
}

TEST(CoilRating, DryCoilRemovesNoMoisture)
{
    // Warm suction and dry air: the surface stays above the dew point.
    const TCoilInputs in{2.5, 30.0, 15.0, 18.0};
    const TCoilResults r = Rated(DefaultCoil(), in);
    EXPECT_FALSE(r.Wet);
    EXPECT_GT(r.Qt, 0.0);
    // With no water condensing, the sensible heat is the whole capacity.
    EXPECT_NEAR(r.Qs, r.Qt, 1e-9 * r.Qt);
    EXPECT_NEAR(Psychro::HumRatio(r.DBo, r.WBo), Psychro::HumRatio(30.0, 15.0), 1e-9);
}

TEST(CoilRating, DryCoilWorkedExample)
{
    // By hand at twice the reference velocity: W = 0.0044778, ma = 5 / 0.86497 = 5.7805 kg/s,
    // UA air = 4 × 2^0.8 = 6.964 kW/K in series with 8 kW/K, effectiveness 1 − exp(−UA / (ma cp)).
    const TCoilResults r = Rated(DefaultCoil(), {5.0, 30.0, 15.0, 18.0});
    // In series the two sides give 6.964 × 8 / 14.964 = 3.723 kW/K. Over ma cp = 5.863 kW/K that
    // is 0.635, an effectiveness of 0.4701. The air therefore falls 0.4701 × 12 = 5.64 K, from 30
    // to 24.36 °C, and gives up 33.07 kW.
    EXPECT_NEAR(r.ma, 5.7805, 5e-4);
    EXPECT_NEAR(r.Qt, 33.074, 5e-3);
    EXPECT_NEAR(r.DBo, 24.359, 5e-3);
}

TEST(CoilRating, CapacityHasNoStepWhereTheCoilTurnsDry)
{
    // Raising the suction temperature takes the coil from wet to dry; the capacity must pass
    // that point without a jump (about 2 kW per K here, so 0.1 kW per step).
    double previous = Rated(DefaultCoil(), {2.5, 27.0, 19.0, 8.0}).Qt;
    // Without these flags the test would also pass if the sweep stayed wet or dry throughout and
    // never crossed the point it is about.
    bool sawWet = false, sawDry = false;
    for (double te = 8.05; te <= 18.0; te += 0.05) {
        const TCoilResults r = Rated(DefaultCoil(), {2.5, 27.0, 19.0, te});
        (r.Wet ? sawWet : sawDry) = true;
        // The limit is three times the ordinary change per step, so the slope passes and a jump
        // does not.
        EXPECT_LT(std::abs(r.Qt - previous), 0.3) << "te " << te;
        previous = r.Qt;
    }
    EXPECT_TRUE(sawWet);
    EXPECT_TRUE(sawDry);
}

TEST(CoilRating, MoreRowsCoolMore)
{
    const TCoilInputs in{2.5, 27.0, 19.0, 5.0};
    // FindCoil gives null for a name it does not know, so these three names must stay in the
    // catalogue.
    const double q3 = Rated(*FindCoil("KC-3R-1000"), in).Qt;
    const double q4 = Rated(*FindCoil("KC-4R-1000"), in).Qt;
    const double q6 = Rated(*FindCoil("KC-6R-1000"), in).Qt;
    EXPECT_LT(q3, q4);
    EXPECT_LT(q4, q6);
}

TEST(CoilRating, InputsWithoutPhysicalMeaningFailWithFiniteOutputs)
{
    struct Case {
        const char* what;
        TCoilInputs in;
        int code;
    };
    // Some inputs break two rules and so pin the order of the checks. Suction at 27 °C is above
    // the accepted range as well as equal to the dry bulb, and the answer must be ceNothingToCool,
    // not ceSuction.
    const Case cases[] = {
        {"no air flow", {0.0, 27.0, 19.0, 5.0}, ceFaceVelocity},
        {"air flowing backwards", {-1.0, 27.0, 19.0, 5.0}, ceFaceVelocity},
        {"absurd face velocity", {1000.0, 27.0, 19.0, 5.0}, ceFaceVelocity},
        {"face velocity below the validated range", {0.49, 27.0, 19.0, 5.0}, ceFaceVelocity},
        {"face velocity above the validated range", {5.01, 27.0, 19.0, 5.0}, ceFaceVelocity},
        {"entering dry bulb above the validated range", {2.5, 45.5, 25.0, 5.0}, ceTemperature},
        {"entering dry bulb below the validated range", {2.5, 4.5, 3.0, -5.0}, ceTemperature},
        {"entering wet bulb above the validated range", {2.5, 40.0, 32.5, 5.0}, ceWetBulbTooHigh},
        {"suction below the validated range", {2.5, 27.0, 19.0, -15.5}, ceSuction},
        {"suction above the validated range", {2.5, 35.0, 19.0, 20.5}, ceSuction},
        // Dew point 10.2 °C; the surface at the air outlet sits near -3 °C: frost.
        {"a wet surface below 0 °C", {2.5, 20.0, 15.0, -10.0}, ceFrost},
        {"face velocity not a number", {NaN, 27.0, 19.0, 5.0}, ceNotFinite},
        {"infinite dry bulb", {2.5, Inf, 19.0, 5.0}, ceNotFinite},
        {"suction not a number", {2.5, 27.0, 19.0, NaN}, ceNotFinite},
        {"wet bulb above dry bulb", {2.5, 27.0, 28.0, 5.0}, ceWetBulbAboveDry},
        {"suction at the entering dry bulb", {2.5, 27.0, 19.0, 27.0}, ceNothingToCool},
        {"suction above the entering dry bulb", {2.5, 20.0, 15.0, 25.0}, ceNothingToCool},
        {"absurd dry bulb", {2.5, 1e6, 19.0, 5.0}, ceTemperature},
        {"suction below absolute zero", {2.5, 27.0, 19.0, -300.0}, ceSuction},
        {"wet bulb below that of dry air", {2.5, 40.0, 5.0, 0.0}, ceWetBulbTooLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from a successful rating so that stale results would show.
        TCoilResults r = Rated(DefaultCoil(), {2.5, 27.0, 19.0, 5.0});
        EXPECT_EQ(RateCoil(DefaultCoil(), c.in, r), c.code);
        // The text for -1 stands for an unknown code, so a code without a message of its own fails
        // here.
        EXPECT_NE(CoilErrorText(c.code), CoilErrorText(-1));
        for (const double v : {r.ma, r.Qai, r.Qt, r.Qs})
            EXPECT_EQ(v, 0.0);
        // A refused rating passes the entering air through as the leaving air, and puts 0 for a
        // value that is not finite. An infinite dry bulb with a 19 °C wet bulb gives DBo 0 and WBo
        // 19.
        EXPECT_EQ(r.DBo, std::isfinite(c.in.DBi) ? c.in.DBi : 0.0);
        EXPECT_EQ(r.WBo, std::isfinite(c.in.WBi) ? c.in.WBi : 0.0);
        EXPECT_FALSE(r.Wet);
    }
}

TEST(CoilRating, TheValidatedRangeIncludesItsEdges)
{
    // 40/16 °C is very dry air (frost point near -21 °C), so even a -15 °C suction leaves the
    // surface dry.
    for (const TCoilInputs in : {TCoilInputs{0.5, 27.0, 19.0, 5.0}, TCoilInputs{5.0, 27.0, 19.0, 5.0},
                                 TCoilInputs{2.5, 5.0, 3.0, 0.0}, TCoilInputs{2.5, 45.0, 32.0, 5.0},
                                 TCoilInputs{2.5, 40.0, 16.0, -15.0}, TCoilInputs{2.5, 35.0, 19.0, 20.0}}) {
        // The points lie on face velocities 0.5 and 5, dry bulb 5, dry bulb 45 with wet bulb 32,
        // and suctions -15 and 20. A little beyond each of these edges the test above expects an
        // error.
        TCoilResults r{};
        EXPECT_EQ(RateCoil(DefaultCoil(), in, r), 0) << Describe(DefaultCoil(), in);
    }
    TCoilResults r{};
    // Only a wet surface can frost, so this point shows that a dry coil is rated however cold the
    // suction.
    ASSERT_EQ(RateCoil(DefaultCoil(), {2.5, 40.0, 16.0, -15.0}, r), 0);
    EXPECT_FALSE(r.Wet);
}

TEST(CoilRating, UnusableCoilDataFail)
{
    // These are copies, so the catalogue the other tests use stays as it is.
    TCoilSpec noFace = DefaultCoil();
    noFace.FaceArea = 0.0;
    TCoilSpec noAirSide = DefaultCoil();
    noAirSide.UAAir = NaN;
    for (const TCoilSpec& coil : {noFace, noAirSide}) {
        TCoilResults r{};
        // A NaN in the coil data counts as a bad coil; ceNotFinite is for the inputs.
        EXPECT_EQ(RateCoil(coil, {2.5, 27.0, 19.0, 5.0}, r), ceBadCoil);
        EXPECT_EQ(r.Qt, 0.0);
    }
}

TEST(CoilRating, CatalogueLookupIsByExactName)
{
    const auto& all = CoilCatalogue();
    EXPECT_GE(all.size(), 3u);
    EXPECT_LE(all.size(), 5u);
    std::set<std::string> names;
    for (const TCoilSpec& coil : all) {
        // Inserting a name that is already there gives false. Two coils with one name could not
        // both be found.
        EXPECT_TRUE(names.insert(coil.Name).second) << "duplicate " << coil.Name;
        // The pointer must be to the catalogue's own entry, not to a copy.
        EXPECT_EQ(FindCoil(coil.Name), &coil);
    }
    for (const char* unknown : {"", "kc-4r-1000", "KC-4R-1000 ", "KC-4R", "Unknown"})
        EXPECT_EQ(FindCoil(unknown), nullptr) << '"' << unknown << '"';
}

TEST(CoilRating, KeptAirSideGivesTheFreshRatingBitForBit)
{
    // One kept air side through points in an order that changes each key in turn (the coil, its
    // data at the same address, velocity, dry and wet bulb) and only the suction in between:
    // a stale key would rate a point with another point's air.
    TCoilSpec edited = DefaultCoil();
    // The points hold the coil's address, so the change made to edited during the run also reaches
    // points already stored. Suction 40 is above every dry bulb here, so each run of six ends in a
    // refused rating, after which the next point must still come out right.
    std::vector<std::pair<const TCoilSpec*, TCoilInputs>> points;
    for (const TCoilSpec* coil : {&DefaultCoil(), &CoilCatalogue()[2], const_cast<const TCoilSpec*>(&edited)})
        for (const double vf : {1.0, 3.5})
            for (const TEntering& e : {TEntering{27.0, 19.0}, TEntering{33.0, 19.0}, TEntering{33.0, 15.0},
                                       TEntering{20.0, 15.0}})
                for (const double te : {-12.0, 0.0, 5.0, 12.0, 18.0, 40.0})
                    points.push_back({coil, {vf, e.DBi, e.WBi, te}});
    // Starts empty and is passed to every reused rating, so whatever one point leaves in it meets
    // the next.
    TCoilAirSide kept;
    for (size_t k = 0; k < points.size(); ++k) {
        // There are 3 × 2 × 4 × 6 = 144 points, so this is point 123. Points 120 to 125 share one
        // coil address and one air state and differ only in suction, so only a comparison of the
        // coil's data can tell that the kept air side is out of date.
        if (k == points.size() * 5 / 6 + 3)
            edited.UAAir *= 1.5; // same address, other data, between two suctions
        const auto& [coil, in] = points[k];
        SCOPED_TRACE(k);
        TCoilResults fresh{}, reused{};
        const int codeFresh = RateCoil(*coil, in, fresh);
        ASSERT_EQ(RateCoil(*coil, in, reused, kept), codeFresh);
        // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 as equal, and it lets
        // two identical NaNs match.
        for (const auto& [a, b] : {std::pair{fresh.ma, reused.ma}, {fresh.Qt, reused.Qt}, {fresh.Qs, reused.Qs},
                                  {fresh.DBo, reused.DBo}, {fresh.WBo, reused.WBo}, {fresh.DryFraction, reused.DryFraction}})
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
    }
}
