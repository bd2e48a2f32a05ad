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
                       std::isfinite(in.WBi) ? in.WBi : 0.0, false, 1.0};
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

    const double qai = in.Vfi * coil.FaceArea;
    const double ma = qai / SpecificVolume(t1, w1, P);
    const double cp = 1.006 + 1.86 * w1; // moist air, per kg dry air
    const double c = ma * cp;
    const double uaAir = coil.UAAir * std::pow(in.Vfi / coil.VfRef, 0.8);
    const double uaRef = coil.UARef;
    const double ntuAir = uaAir / c;
    // Dry surface: air against the refrigerant through two resistances in series; the refrigerant's
    // capacity rate is infinite, so the effectiveness is that of a single stream.
    const double ntuDry = 1.0 / (1.0 / uaAir + 1.0 / uaRef) / c;
    // Where the surface is dry its temperature divides the air-to-refrigerant difference in the
    // ratio of the resistances, the same all along the air path since both UAs are shared out by area.
    const double toSurface = uaAir / (uaAir + uaRef);

    // The surface is warmest where the air enters. It is dry as long as it stays above the entering
    // dew point, so the three regimes follow from the surface temperature at the two faces of the
    // dry analysis. Comparing humidity ratios instead of temperatures spares a dew-point solve in
    // the wholly dry and wholly wet cases.
    const double t2Dry = te + (t1 - te) * std::exp(-ntuDry);
    double dryShare;
    if (SatHumRatio(te + (t2Dry - te) * toSurface, P) >= w1)
        dryShare = 1.0;
    else if (SatHumRatio(te + (t1 - te) * toSurface, P) <= w1)
        dryShare = 0.0;
    else {
        // Partly wet (Elmahdy & Mitalas; Braun, Klein & Mitchell): the air crosses a dry share of
        // the surface until the surface reaches the dew point, the rest is wet. The refrigerant sits
        // at one temperature, so the dry share is independent of the wet part and follows from the
        // dry analysis in closed form: the air temperature at the boundary is the one whose surface
        // lies at the dew point, and the dry part's exponential says how much surface that takes.
        const double tx = te + (DewPoint(w1, P) - te) / toSurface;
        dryShare = tx < t1 ? std::clamp(std::log((t1 - te) / (tx - te)) / ntuDry, 0.0, 1.0) : 0.0;
    }
    // A sliver of wet surface would divide by its vanishing effectiveness below; it changes
    // nothing measurable, so it counts as dry.
    const double wetShare = 1.0 - dryShare;
    if (wetShare < 1e-9)
        dryShare = 1.0;

    // Air leaving the dry part: the whole coil's outlet when it stays dry.
    double t2 = dryShare == 1.0 ? t2Dry : te + (t1 - te) * std::exp(-ntuDry * dryShare);
    double w2 = w1;
    if (dryShare < 1.0) {
        // Wet part (Braun): enthalpy drives the heat flow, against the saturated state at the
        // suction temperature. The saturation slope depends on the surface temperature that it
        // yields, so it is refined until it settles.
        const double tx = t2;
        const double hx = Enthalpy(tx, w1);
        const double hte = SatEnthalpy(te, P);
        const double epsAir = -std::expm1(-ntuAir * wetShare);
        const double t0 = te + 0.5 * std::max(in.WBi - te, 0.0);
        double slope = SatSlope(te, hte, t0, SatEnthalpy(t0, P));
        double dh = 0.0, ts = t0;
        for (int i = 0; i < 20; ++i) {
            const double uaWet = wetShare / (cp / uaAir + slope / uaRef); // kg/s
            dh = (hx - hte) * -std::expm1(-uaWet / ma);
            // Effective surface: the saturated state towards which the air side alone, at its own
            // effectiveness, takes the air from hx to hx - dh.
            const double hs = hx - dh / epsAir;
            ts = SatTemperature(hs, P, te, t1, ts);
            const double next = SatSlope(te, hte, ts, hs);
            const bool settled = std::abs(next - slope) <= 1e-8 * slope;
            slope = next;
            if (settled)
                break;
        }
        // Leaving air on the straight line from the boundary state towards the effective surface
        // state, at the enthalpy the wet part leaves: h along the line is quadratic in its fraction f.
        const double h2 = hx - dh;
        const double wsSurface = SatHumRatio(ts, P);
        const double dt = ts - tx, dw = wsSurface - w1;
        const double a = 1.86 * dt * dw;
        const double b = 1.006 * dt + 2501.0 * dw + 1.86 * (tx * dw + w1 * dt);
        const double f = std::clamp(2.0 * dh / (-b + std::sqrt(std::max(b * b - 4.0 * a * dh, 0.0))), 0.0, 1.0);
        t2 = tx + f * dt;
        w2 = std::min(w1 + f * dw, w1);
        // Near saturation the straight line can cut above the saturation curve: that water leaves
        // as condensate, and the air leaves saturated at the same enthalpy.
        if (w2 > SatHumRatio(t2, P)) {
            t2 = SatTemperature(h2, P, te, t1, t2);
            w2 = std::min(SatHumRatio(t2, P), w1);
        }
    }
    const double wb2 = std::min(WetBulb(t2, w2, P, Psychro::MinTemperature), t2);

    // Split so that Qs = Qt exactly when no moisture condenses, and Qs <= Qt always.
    const double qs = ma * (1.006 + 1.86 * w2) * (t1 - t2);
    const double qt = qs + ma * (w1 - w2) * (2501.0 + 1.86 * t1);

    out = TCoilResults{ma, qai, qt, qs, t2, wb2, dryShare < 1.0, dryShare};
    if (!(std::isfinite(ma) && std::isfinite(qt) && std::isfinite(qs) && std::isfinite(wb2) && t2 > te && t2 <= t1))
        return Fail(ceNumeric, in, out);
    return ceNone;
}
