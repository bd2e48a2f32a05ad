#include "CoilOracle.h"

#include "psychro/Psychrometrics.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

constexpr double P = Psychro::StandardPressure;

// Specific heat of moist air per kg of dry air.
double Cp(double w)
{
    return 1.006 + 1.86 * w;
}

// Temperature of a wet surface under air at (t, w): the heat the air gives the surface, driven by
// the enthalpy difference, equals what the surface passes to the refrigerant. Regula falsi
// (Illinois) between the suction temperature, where the air side still gives heat, and the air
// temperature, where it gives none.
double WetSurface(double t, double w, double te, double ua, double ur)
{
    const double h = Psychro::Enthalpy(t, w);
    const auto g = [&](double ts) { return ua / Cp(w) * (h - Psychro::Raw::SatEnthalpy(ts, P)) - ur * (ts - te); };
    double lo = te, hi = t, glo = g(lo), ghi = g(hi);
    int side = 0;
    for (int i = 0; i < 100 && hi - lo > 1e-10; ++i) {
        const double x = (lo * ghi - hi * glo) / (ghi - glo);
        const double gx = g(x);
        if (gx == 0.0)
            return x;
        if (gx > 0.0) {
            lo = x;
            glo = gx;
            if (side == 1)
                ghi *= 0.5;
            side = 1;
        } else {
            hi = x;
            ghi = gx;
            if (side == -1)
                glo *= 0.5;
            side = -1;
        }
    }
    return 0.5 * (lo + hi);
}

} // namespace

TOracleResults IntegrateCoil(const TCoilSpec& coil, const TCoilInputs& in, int segments)
{
    const double t1 = in.DBi, te = in.te;
    const double w1 = Psychro::HumRatio(t1, in.WBi);
    const double ma = in.Vfi * coil.FaceArea / Psychro::SpecificVolume(t1, w1);
    const double ua = coil.UAAir * std::pow(in.Vfi / coil.VfRef, 0.8) / segments;
    const double ur = coil.UARef / segments;

    double t = t1, w = w1;
    int dry = 0;
    double coldestWet = HUGE_VAL;
    for (int i = 0; i < segments; ++i) {
        // Where the surface is dry, its temperature sits between air and refrigerant in the ratio
        // of the two resistances; it is dry while that temperature keeps it above the dew point.
        const double dryTs = (ua * t + ur * te) / (ua + ur);
        if (Psychro::Raw::SatHumRatio(dryTs, P) >= w) {
            // Exact over the segment: the dry equations are linear.
            t = te + (t - te) * std::exp(-ua * ur / (ua + ur) / (ma * Cp(w)));
            ++dry;
            continue;
        }
        // Wet: air tends towards the saturated surface state in both temperature and humidity at
        // the same rate (Lewis number 1). The surface moves as the air cools, so its state is
        // averaged between the segment's inlet and a predicted outlet (Heun's method), and the
        // humidity is the saturated one at that average temperature.
        const double decay = std::exp(-ua / (ma * Cp(w)));
        const double tsA = WetSurface(t, w, te, ua, ur);
        const double wsA = Psychro::Raw::SatHumRatio(tsA, P);
        const double tp = tsA + (t - tsA) * decay, wp = wsA + (w - wsA) * decay;
        const double tsB = WetSurface(tp, wp, te, ua, ur);
        const double ts = 0.5 * (tsA + tsB), ws = Psychro::Raw::SatHumRatio(ts, P);
        coldestWet = std::min(coldestWet, tsB);
        t = ts + (t - ts) * decay;
        w = ws + (w - ws) * decay;
        // A path that cuts above the saturation curve makes fog: the excess water condenses and
        // the air stays saturated at the same enthalpy.
        if (w > Psychro::Raw::SatHumRatio(t, P)) {
            t = Psychro::SatTemperature(Psychro::Enthalpy(t, w));
            w = Psychro::SatHumRatio(t);
        }
    }
    const double qt = ma * (Psychro::Enthalpy(t1, w1) - Psychro::Enthalpy(t, w));
    const double qs = ma * Cp(w) * (t1 - t);
    return {qt, qs, t, Psychro::WetBulb(t, w), static_cast<double>(dry) / segments, coldestWet};
}

void ForValidatedGrid(bool dense, const std::function<void(const TCoilSpec&, const TCoilInputs&)>& visit)
{
    const std::vector<double> velocities = dense ? std::vector<double>{0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5}
                                                 : std::vector<double>{0.5, 1.5, 2.5, 5};
    const std::vector<double> dryBulbs = dense ? std::vector<double>{5, 8, 12, 16, 20, 24, 27, 30, 33, 36, 40, 45}
                                               : std::vector<double>{5, 12, 20, 27, 33, 40, 45};
    // Wet-bulb depressions from saturated to very dry air.
    const std::vector<double> depressions = dense ? std::vector<double>{0, 1, 3, 5, 8, 11, 14, 18, 22}
                                                  : std::vector<double>{0, 2, 6, 11, 18};
    const std::vector<double> suctions = dense ? std::vector<double>{-15, -10, -5, -2, 0, 2, 5, 7.5, 10, 12.5, 15, 17.5, 20}
                                               : std::vector<double>{-15, -5, 0, 2, 5, 10, 15, 20};
    for (const TCoilSpec& coil : CoilCatalogue())
        for (const double vf : velocities)
            for (const double db : dryBulbs)
                for (double previous = HUGE_VAL; const double dep : depressions) {
                    // The wet bulb stops at that of the hottest, most humid air the model is for.
                    const double wb = std::min(db - dep, 32.0);
                    if (wb == previous || Psychro::Raw::HumRatio(db, wb, P) <= 0.0)
                        continue;
                    previous = wb;
                    for (const double te : suctions)
                        if (te < db)
                            visit(coil, {vf, db, wb, te});
                }
}

TAccuracy MeasureAccuracy(bool dense)
{
    TAccuracy a;
    ForValidatedGrid(dense, [&](const TCoilSpec& coil, const TCoilInputs& in) {
        const TOracleResults o = IntegrateCoil(coil, in, 200);
        if (o.ColdestWetSurface < 0.0)
            ++a.Frost;
        TCoilResults r{};
        if (RateCoil(coil, in, r) != 0) {
            ++a.Refused;
            return;
        }
        if (o.ColdestWetSurface < 0.0)
            return;
        ++a.Compared;
        std::ostringstream where;
        where << coil.Name << " Vfi " << in.Vfi << " DBi " << in.DBi << " WBi " << in.WBi << " te " << in.te;
        const double qt = std::abs(r.Qt - o.Qt) / o.Qt;
        if (qt > a.Qt) {
            a.Qt = qt;
            a.WorstQt = where.str();
        }
        a.Qs = std::max(a.Qs, std::abs(r.Qs - o.Qs) / o.Qs);
        const double dbo = std::abs(r.DBo - o.DBo);
        if (dbo > a.DBo) {
            a.DBo = dbo;
            a.WorstDBo = where.str();
        }
        a.WBo = std::max(a.WBo, std::abs(r.WBo - o.WBo));
    });
    return a;
}
