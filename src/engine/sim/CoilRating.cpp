#include "engine/sim/CoilRating.h"

#include "engine/sim/Psychro.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace Psychro::Raw;
constexpr double P = Psychro::StandardPressure;

// Slope of the saturated-air enthalpy between the suction temperature and the surface: it turns
// the refrigerant-side resistance, a temperature difference, into an enthalpy difference.
double SatSlope(double te, double hte, double ts, double hs)
{
    if (ts - te > 1e-6)
        return (hs - hte) / (ts - te);
    return 1.006 + 1.86 * SatHumRatio(te, P) + SatHumRatioSlope(te, P) * (2501.0 + 1.86 * te);
}

bool Finite(const TCoilInputs& in)
{
    return std::isfinite(in.Vfi) && std::isfinite(in.DBi) && std::isfinite(in.WBi) && std::isfinite(in.te);
}

bool Usable(const TCoilSpec& coil)
{
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    return positive(coil.FaceArea) && positive(coil.UAAir) && positive(coil.VfRef) && positive(coil.UARef);
}

bool InRange(double t)
{
    return t >= CoilMinTemperature && t <= CoilMaxTemperature;
}

int Check(const TCoilSpec& coil, const TCoilInputs& in)
{
    if (!Usable(coil))
        return ceBadCoil;
    if (!Finite(in))
        return ceNotFinite;
    if (!(in.Vfi >= CoilMinFaceVelocity && in.Vfi <= CoilMaxFaceVelocity))
        return ceFaceVelocity;
    if (!InRange(in.DBi) || !InRange(in.WBi) || !InRange(in.te))
        return ceTemperature;
    if (in.WBi > in.DBi)
        return ceWetBulbAboveDry;
    if (in.te >= in.DBi)
        return ceNothingToCool;
    return ceNone;
}

int Fail(int code, const TCoilInputs& in, TCoilResults& out)
{
    out = TCoilResults{0.0, 0.0, 0.0, 0.0, std::isfinite(in.DBi) ? in.DBi : 0.0,
                       std::isfinite(in.WBi) ? in.WBi : 0.0, false};
    return code;
}

} // namespace

const std::vector<TCoilSpec>& CoilCatalogue()
{
    // Named by rows and finned length in mm, all 1000 mm high.
    static const std::vector<TCoilSpec> catalogue{
        {"KC-4R-1000", 1.0, 4, 4.0, 2.5, 8.0},
        {"KC-3R-1000", 1.0, 3, 3.0, 2.5, 6.0},
        {"KC-6R-1000", 1.0, 6, 6.0, 2.5, 12.0},
        {"KC-4R-1600", 1.6, 4, 6.4, 2.5, 12.8},
        {"KC-8R-2500", 2.5, 8, 20.0, 2.5, 40.0},
    };
    return catalogue;
}

const TCoilSpec* FindCoil(std::string_view name)
{
    const auto& all = CoilCatalogue();
    const auto it = std::find_if(all.begin(), all.end(), [name](const TCoilSpec& c) { return c.Name == name; });
    return it == all.end() ? nullptr : &*it;
}

std::string_view CoilErrorText(int code)
{
    static_assert(CoilMinFaceVelocity == 0.05 && CoilMaxFaceVelocity == 20.0 && CoilMinTemperature == -60.0 &&
                      CoilMaxTemperature == 90.0,
                  "the texts below quote the rated range");
    switch (code) {
    case ceNone: return "The coil was rated.";
    case ceBadCoil: return "The coil model's face area and conductances must be above 0.";
    case ceNotFinite: return "An input is not a finite number.";
    case ceFaceVelocity: return "The face velocity must lie between 0.05 m/s and 20 m/s.";
    case ceTemperature: return "The temperatures must lie between -60 °C and 90 °C.";
    case ceWetBulbAboveDry: return "The entering wet bulb is above the entering dry bulb.";
    case ceWetBulbTooLow: return "The entering wet bulb is below that of perfectly dry air.";
    case ceNothingToCool: return "The suction temperature is not below the entering dry bulb: there is nothing to cool.";
    case ceNumeric: return "The rating gave no finite result.";
    default: return "Unknown coil rating error.";
    }
}

int RateCoil(const TCoilSpec& coil, const TCoilInputs& in, TCoilResults& out)
{
    if (const int code = Check(coil, in))
        return Fail(code, in, out);

    const double t1 = in.DBi;
    const double te = in.te;
    const double w1 = HumRatio(t1, in.WBi, P);
    if (!(w1 >= 0.0))
        return Fail(ceWetBulbTooLow, in, out);
    const double h1 = Enthalpy(t1, w1);

    const double qai = in.Vfi * coil.FaceArea;
    const double ma = qai / SpecificVolume(t1, w1, P);
    const double cp = 1.006 + 1.86 * w1; // moist air, per kg dry air
    const double c = ma * cp;
    const double uaAir = coil.UAAir * std::pow(in.Vfi / coil.VfRef, 0.8);
    const double uaRef = coil.UARef;
    const double ntuAir = uaAir / c;
    const double epsAir = -std::expm1(-ntuAir);

    // Dry coil: air against the refrigerant through two resistances in series; the refrigerant's
    // capacity rate is infinite, so the effectiveness is that of a single stream.
    const double ntuDry = 1.0 / (1.0 / uaAir + 1.0 / uaRef) / c;
    const double qDry = c * (t1 - te) * -std::expm1(-ntuDry);

    // Wet coil (Braun): enthalpy drives the heat flow. The saturation slope depends on the
    // surface temperature that it yields, so it is refined until it settles.
    const double hte = SatEnthalpy(te, P);
    double qWet = 0.0, ts = te;
    if (h1 > hte) {
        const double t0 = te + 0.5 * std::max(in.WBi - te, 0.0);
        double slope = SatSlope(te, hte, t0, SatEnthalpy(t0, P));
        double dh = 0.0;
        for (int i = 0; i < 20; ++i) {
            const double uaWet = 1.0 / (cp / uaAir + slope / uaRef); // kg/s
            dh = (h1 - hte) * -std::expm1(-uaWet / ma);
            // Effective surface: the saturated state towards which the air side alone, at its own
            // effectiveness, takes the air from h1 to h1 - dh.
            const double hs = h1 - dh / epsAir;
            ts = SatTemperature(hs, P, te, t1, i == 0 ? t0 : ts);
            const double next = SatSlope(te, hte, ts, hs);
            const bool settled = std::abs(next - slope) <= 1e-8 * slope;
            slope = next;
            if (settled)
                break;
        }
        qWet = ma * dh;
    }

    // A coil partly wet is rated as wholly dry or wholly wet, whichever removes more heat: Braun
    // and colleagues found this close to a split dry/wet surface analysis, and unlike a
    // switch on the surface temperature it gives a capacity continuous in every input, so the
    // sweeps show no steps. Wet only counts where the surface is below the entering dew point.
    double t2, w2, h2;
    const double wsSurface = SatHumRatio(ts, P);
    const bool wet = qWet > qDry && wsSurface < w1;
    if (wet) {
        // Leaving air on the straight line from the entering state towards the effective surface
        // state, at the enthalpy the capacity leaves: h along the line is quadratic in its fraction f.
        h2 = h1 - qWet / ma;
        const double dt = ts - t1, dw = wsSurface - w1;
        const double a = 1.86 * dt * dw;
        const double b = 1.006 * dt + 2501.0 * dw + 1.86 * (t1 * dw + w1 * dt);
        const double rest = h1 - h2;
        const double f = std::clamp(2.0 * rest / (-b + std::sqrt(std::max(b * b - 4.0 * a * rest, 0.0))), 0.0, 1.0);
        t2 = t1 + f * dt;
        w2 = std::min(w1 + f * dw, w1);
    } else {
        t2 = te + (t1 - te) * std::exp(-ntuDry);
        w2 = w1;
        h2 = Enthalpy(t2, w2);
    }
    // Near saturation the straight line can cut above the saturation curve: that water leaves as
    // condensate, and the air leaves saturated at the same enthalpy.
    if (w2 > SatHumRatio(t2, P)) {
        t2 = SatTemperature(h2, P, t2, t1, t2);
        w2 = std::min(SatHumRatio(t2, P), w1);
    }
    const double wb2 = std::min(WetBulb(t2, w2, P, Psychro::MinTemperature), t2);

    // Split so that Qs = Qt exactly when no moisture condenses, and Qs <= Qt always.
    const double qs = ma * (1.006 + 1.86 * w2) * (t1 - t2);
    const double qt = qs + ma * (w1 - w2) * (2501.0 + 1.86 * t1);

    out = TCoilResults{ma, qai, qt, qs, t2, wb2, wet};
    if (!(std::isfinite(ma) && std::isfinite(qt) && std::isfinite(qs) && std::isfinite(wb2) && t2 > te && t2 <= t1))
        return Fail(ceNumeric, in, out);
    return ceNone;
}
