// The three regimes of the coil (wholly dry, partly wet, wholly wet): where they meet, how they
// compare with a numerical integration of the coil, and what the earlier dry-or-wet model gave.
#include "CoilOracle.h"
#include "RatedCoil.h"
#include "engine/sim/CoilRating.h"
#include "psychro/Psychrometrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum TRegime { rgDry, rgPartlyWet, rgWet };

TRegime Regime(const TCoilResults& r)
{
    return r.DryFraction >= 1.0 ? rgDry : r.DryFraction <= 0.0 ? rgWet : rgPartlyWet;
}

// The integration's coldest wet surface this close to 0 °C may fall either side of the engine's
// frost limit: the two find the outlet surface by different means.
constexpr double FrostMargin = 0.3;

double Rel(double a, double b)
{
    return std::abs(a - b) / std::abs(b);
}

} // namespace

TEST(CoilRegimes, RegimeFollowsTheSurfaceTemperatureAtTheFaces)
{
    // By hand for KC-4R-1000 at 2.5 m/s (UA air 4, refrigerant side 8 kW/K): the dry surface sits
    // at te + (t - te) · 4 / 12, so with te 5 °C the entering face is at 5 + (DBi - 5) / 3.
    // DBi 27, WBi 19 °C: dew point 14.72 °C, entering face 12.33 °C, below it: wholly wet.
    // DBi 40, WBi 19 °C: dew point 4.21 °C, below the suction: no face reaches it, wholly dry.
    // DBi 33, WBi 19 °C: W 0.007972, dew point 10.648 °C; entering face 14.33 °C, above it; dry
    // outlet 16.18 °C with its face at 8.73 °C, below it: partly wet. The boundary is where the air
    // has cooled to 5 + (10.648 - 5) · 3 = 21.945 °C, which takes ln((33 - 5) / (21.945 - 5)) / NTU
    // of the surface, with ma 2.84607 kg/s, cp 1.02083 and NTU (8/3) / (ma cp) = 0.91785: 0.5472.
    const TCoilSpec& coil = *FindCoil("KC-4R-1000");
    EXPECT_EQ(Regime(Rated(coil, {2.5, 27.0, 19.0, 5.0})), rgWet);
    EXPECT_EQ(Regime(Rated(coil, {2.5, 40.0, 19.0, 5.0})), rgDry);
    const TCoilResults r = Rated(coil, {2.5, 33.0, 19.0, 5.0});
    EXPECT_EQ(Regime(r), rgPartlyWet);
    EXPECT_NEAR(r.DryFraction, 0.5472, 0.0005);
    EXPECT_TRUE(r.Wet);
    EXPECT_LT(r.Qs, r.Qt);
}

TEST(CoilRegimes, NoStepWhereTheRegimeChanges)
{
    // Fine sweeps of each input across the regime boundaries: a step between two neighbours may be
    // no more than a few times the larger of the steps on either side. The earlier model's switch
    // from wet to dry made a step in Qs fifty times its neighbours'.
    struct TSweep {
        const char* what;
        double from, to, step;
        std::function<TCoilInputs(double)> at;
        bool allRegimes = true; // else it crosses from partly wet into one of the others
    };
    const TSweep sweeps[] = {
        {"DBi at WBi 19", 19.0, 42.0, 0.01, [](double x) { return TCoilInputs{2.5, x, 19.0, 5.0}; }},
        {"WBi at DBi 35", 15.0, 32.0, 0.01, [](double x) { return TCoilInputs{2.5, 35.0, x, 8.0}; }},
        {"te at 30/21", 0.0, 20.0, 0.01, [](double x) { return TCoilInputs{2.5, 30.0, 21.0, x}; }},
        // The largest coils stay partly wet down to the lowest velocity.
        {"Vf at 33/20", 0.5, 5.0, 0.01, [](double x) { return TCoilInputs{x, 33.0, 20.0, 8.0}; }, false},
    };
    const std::function<double(const TCoilResults&)> outputs[] = {
        [](const TCoilResults& r) { return r.Qt; }, [](const TCoilResults& r) { return r.Qs; },
        [](const TCoilResults& r) { return r.DBo; }, [](const TCoilResults& r) { return r.WBo; }};
    const char* names[] = {"Qt", "Qs", "DBo", "WBo"};
    for (const TCoilSpec& coil : CoilCatalogue()) {
        for (const TSweep& s : sweeps) {
            SCOPED_TRACE(coil.Name + ", " + s.what);
            std::vector<TCoilResults> r;
            std::vector<double> x;
            bool seen[3] = {};
            for (int i = 0; s.from + i * s.step <= s.to + 1e-9; ++i) {
                x.push_back(s.from + i * s.step);
                r.push_back(Rated(coil, s.at(x.back())));
                seen[Regime(r.back())] = true;
            }
            // The sweep must cross from one regime through partly wet into the other.
            EXPECT_TRUE(seen[rgPartlyWet] && (s.allRegimes ? seen[rgDry] && seen[rgWet] : seen[rgDry] || seen[rgWet]));
            for (int k = 0; k < 4; ++k) {
                int failures = 0;
                for (std::size_t i = 1; i + 2 < r.size() && failures < 3; ++i) {
                    const double before = std::abs(outputs[k](r[i]) - outputs[k](r[i - 1]));
                    const double step = std::abs(outputs[k](r[i + 1]) - outputs[k](r[i]));
                    const double after = std::abs(outputs[k](r[i + 2]) - outputs[k](r[i + 1]));
                    const double floor = 1e-7 * (1.0 + std::abs(outputs[k](r[i])));
                    if (step > 3.0 * std::max(before, after) + floor) {
                        ++failures;
                        ADD_FAILURE() << names[k] << " steps by " << step << " from " << x[i] << " to " << x[i + 1]
                                      << ", its neighbours by " << before << " and " << after;
                    }
                }
            }
        }
    }
}

TEST(CoilRegimes, IntegrationConvergesAndTheClosedFormApproachesIt)
{
    // One point in each regime. Heun's method: each doubling of the segments should shrink the
    // integration's own change about fourfold, and the closed form's distance from it must shrink
    // to what is left of the model's own approximation (none for the dry coil, whose equations are
    // exact; a few parts in 10^5 for the wet part, once the integration's own error is below it).
    const TCoilSpec& coil = *FindCoil("KC-4R-1000");
    for (const TCoilInputs in : {TCoilInputs{2.5, 40.0, 19.0, 5.0}, TCoilInputs{2.5, 33.0, 19.0, 5.0},
                                 TCoilInputs{2.5, 27.0, 19.0, 5.0}}) {
        SCOPED_TRACE(Describe(coil, in));
        const TCoilResults closed = Rated(coil, in);
        std::vector<TOracleResults> o;
        for (int n = 10; n <= 640; n *= 2)
            o.push_back(IntegrateCoil(coil, in, n));
        const TOracleResults& finest = o.back();
        double previousChange = 0.0, previousGap = 1e9;
        for (std::size_t i = 0; i + 2 < o.size(); ++i) {
            const double change = std::abs(o[i + 1].Qt - o[i].Qt);
            if (i > 0 && previousChange > 1e-9 * finest.Qt) {
                EXPECT_LT(change, 0.5 * previousChange) << "doubling " << i;
            }
            previousChange = change;
            const double gap = std::abs(o[i].Qt - closed.Qt);
            EXPECT_LE(gap, previousGap + 1e-4 * closed.Qt) << "doubling " << i;
            previousGap = gap;
        }
        EXPECT_LT(Rel(o[o.size() - 2].Qt, finest.Qt), 2e-5);
        EXPECT_NEAR(finest.DryFraction, closed.DryFraction, 2.0 / 640);
        if (Regime(closed) == rgDry) {
            EXPECT_LT(Rel(closed.Qt, finest.Qt), 1e-9);
            EXPECT_NEAR(closed.DBo, finest.DBo, 1e-9);
        } else {
            EXPECT_LT(Rel(closed.Qt, finest.Qt), 0.001);
        }
    }
}

TEST(CoilRegimes, ClosedFormMatchesTheIntegrationOverTheValidatedRange)
{
    // Within 1 % in the capacities and 0.2 K in the leaving temperatures wherever the engine rates;
    // where the integration's wet surface falls below 0 °C the engine refuses the point (frost).
    int seen[3] = {};
    int frost = 0;
    ForValidatedGrid(false, [&](const TCoilSpec& coil, const TCoilInputs& in) {
        const std::string where = Describe(coil, in);
        const TOracleResults o = IntegrateCoil(coil, in, 200);
        TCoilResults r{};
        const int code = RateCoil(coil, in, r);
        if (o.ColdestWetSurface < -FrostMargin) {
            EXPECT_EQ(code, ceFrost) << where << ": wet surface at " << o.ColdestWetSurface << " °C";
            ++frost;
            return;
        }
        if (o.ColdestWetSurface < FrostMargin && code == ceFrost)
            return;
        ASSERT_EQ(code, 0) << where;
        ++seen[Regime(r)];
        EXPECT_LT(Rel(r.Qt, o.Qt), 0.01) << where << ": Qt " << r.Qt << " against " << o.Qt;
        EXPECT_LT(Rel(r.Qs, o.Qs), 0.01) << where << ": Qs " << r.Qs << " against " << o.Qs;
        EXPECT_NEAR(r.DBo, o.DBo, 0.2) << where;
        EXPECT_NEAR(r.WBo, o.WBo, 0.2) << where;
        // The integration finds the dry part segment by segment; its share is the closed form's to
        // within a segment or two, wherever the wet part's approximation puts the leaving state.
        EXPECT_NEAR(r.DryFraction, o.DryFraction, 0.011) << where;
    });
    for (const int n : seen)
        EXPECT_GT(n, 150) << "the grid must cover every regime well";
    EXPECT_GT(frost, 100);
}

TEST(CoilRegimes, InvariantsHoldOverTheValidatedRange)
{
    ForValidatedGrid(false, [](const TCoilSpec& coil, const TCoilInputs& in) {
        const std::string where = Describe(coil, in);
        TCoilResults r{};
        const int code = RateCoil(coil, in, r);
        if (code == ceFrost) {
            EXPECT_LT(in.te, 0.0) << where << ": frost on a surface above 0 °C";
            return;
        }
        ASSERT_EQ(code, 0) << where;
        const double w1 = Psychro::HumRatio(in.DBi, in.WBi);
        const double w2 = Psychro::HumRatio(r.DBo, r.WBo);
        const double dh = Psychro::Enthalpy(in.DBi, w1) - Psychro::Enthalpy(r.DBo, w2);
        EXPECT_NEAR(r.ma * dh, r.Qt, 0.001 * r.Qt) << where << ": energy balance";
        EXPECT_GT(r.Qs, 0.0) << where;
        EXPECT_LE(r.Qs, r.Qt) << where;
        if (Regime(r) == rgDry) {
            EXPECT_EQ(r.Qs, r.Qt) << where;
            EXPECT_FALSE(r.Wet) << where;
        } else {
            EXPECT_LT(r.Qs, r.Qt) << where << ": a wet surface condenses";
            EXPECT_TRUE(r.Wet) << where;
        }
        EXPECT_LT(in.te, r.DBo) << where;
        EXPECT_LE(r.DBo, in.DBi) << where;
        EXPECT_LE(r.WBo, r.DBo) << where;
        EXPECT_LE(w2, Psychro::SatHumRatio(r.DBo) * (1.0 + 1e-9)) << where << ": above saturation";
    });
}

TEST(CoilRegimes, TrendsHoldAcrossTheRegimes)
{
    // Qt rises with face velocity and entering wet bulb and falls with suction temperature; the
    // sensible-heat ratio rises with dry bulb at a fixed wet bulb. Each sweep spans the regimes.
    for (const TCoilSpec& coil : CoilCatalogue()) {
        SCOPED_TRACE(coil.Name);
        double previous = 0.0;
        for (double vf = 0.5; vf <= 5.0; vf += 0.1) {
            const double qt = Rated(coil, {vf, 33.0, 20.0, 8.0}).Qt;
            EXPECT_GT(qt, previous) << "Vf " << vf;
            previous = qt;
        }
        previous = 0.0;
        for (double wb = 15.0; wb <= 32.0; wb += 0.1) {
            const double qt = Rated(coil, {2.5, 35.0, wb, 8.0}).Qt;
            EXPECT_GT(qt, previous) << "WBi " << wb;
            previous = qt;
        }
        previous = 1e9;
        for (double te = 0.0; te <= 20.0; te += 0.1) {
            const double qt = Rated(coil, {2.5, 30.0, 21.0, te}).Qt;
            EXPECT_LT(qt, previous) << "te " << te;
            previous = qt;
        }
        previous = 0.0;
        for (double db = 19.0; db <= 42.0; db += 0.1) {
            const TCoilResults r = Rated(coil, {2.5, db, 19.0, 5.0});
            EXPECT_GE(r.Qs / r.Qt, previous) << "DBi " << db;
            previous = r.Qs / r.Qt;
        }
    }
}

TEST(CoilRegimes, WhollyDryPointsKeepTheirEarlierResults)
{
    // Ratings the earlier model gave. The dry equations are exact and must not move. Wet points
    // moved when the wet part began to follow the saturation curve, by no more than the earlier
    // model's own distance from the integration (2 % and 0.6 K); those with a wet surface below
    // 0 °C are now refused.
    std::ifstream file(KORU_TEST_DATA_DIR "/coil-ratings-dry-or-wet.csv");
    ASSERT_TRUE(file) << "no " KORU_TEST_DATA_DIR "/coil-ratings-dry-or-wet.csv";
    int compared[3] = {};
    int refused = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string name;
        std::getline(s, name, ',');
        double v[12] = {};
        char comma = 0;
        for (int i = 0; i < 11; ++i)
            s >> v[i] >> comma;
        const TCoilSpec* coil = FindCoil(name);
        ASSERT_NE(coil, nullptr) << line;
        const TCoilInputs in{v[0], v[1], v[2], v[3]};
        const std::string where = Describe(*coil, in);
        TCoilResults r{};
        const int code = RateCoil(*coil, in, r);
        if (code == ceFrost) {
            EXPECT_LT(in.te, 0.0) << where;
            ++refused;
            continue;
        }
        ASSERT_EQ(code, 0) << where;
        const TRegime regime = Regime(r);
        ++compared[regime];
        EXPECT_LT(Rel(r.ma, v[4]), 1e-6) << where;
        EXPECT_LT(Rel(r.Qai, v[5]), 1e-6) << where;
        if (regime == rgPartlyWet)
            continue;
        EXPECT_EQ(r.Wet, v[10] != 0.0) << where;
        const bool dry = regime == rgDry;
        EXPECT_LT(Rel(r.Qt, v[6]), dry ? 0.001 : 0.02) << where;
        EXPECT_LT(Rel(r.Qs, v[7]), dry ? 0.001 : 0.02) << where;
        EXPECT_NEAR(r.DBo, v[8], dry ? 0.01 : 0.6) << where;
        EXPECT_NEAR(r.WBo, v[9], dry ? 0.01 : 0.6) << where;
    }
    EXPECT_GT(compared[rgDry], 300);
    EXPECT_GT(compared[rgWet], 300);
    EXPECT_GT(compared[rgPartlyWet], 100);
    EXPECT_GT(refused, 50);
}
