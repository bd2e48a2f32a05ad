#include "engine/sim/CoilRating.h"

#include "psychro/Psychrometrics.h"
#include "psychro/Solve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace Psychro::Raw;
constexpr double P = CoilAirPressure;

// Saturated air at a surface temperature: humidity ratio and enthalpy with their slopes.
struct TSatState {
    double T, W, H, WSlope, HSlope;
};

TSatState Saturated(double t)
{
    const auto ws = SatHumRatioAndSlope(t, P);
    return {t, ws.Value, Enthalpy(t, ws.Value), ws.Slope, 1.006 + 1.86 * ws.Value + ws.Slope * (2501.0 + 1.86 * t)};
}

// Slope of the chord between two saturated states; their mean slope where they nearly coincide.
double Chord(double a, double b, double slopeA, double slopeB, double ta, double tb)
{
    return std::abs(ta - tb) > 1e-6 ? (a - b) / (ta - tb) : 0.5 * (slopeA + slopeB);
}

// The wet surface is cut into this many sections, over each of which the saturation curve is taken
// as its chord. One section (Braun's single straight line) strays up to 2 % from the integration
// where the surface spans a wide range of temperatures; the error falls with the square of the count.
constexpr int WetSections = 4;

bool Finite(const TCoilInputs& in)
{
    return std::isfinite(in.Vfi) && std::isfinite(in.DBi) && std::isfinite(in.WBi) && std::isfinite(in.te);
}

bool Usable(const TCoilSpec& coil)
{
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    return positive(coil.FaceArea) && positive(coil.UAAir) && positive(coil.VfRef) && positive(coil.UARef);
}

int Check(const TCoilSpec& coil, const TCoilInputs& in)
{
    if (!Usable(coil))
        return ceBadCoil;
    if (!Finite(in))
        return ceNotFinite;
    if (!(in.Vfi >= CoilMinFaceVelocity && in.Vfi <= CoilMaxFaceVelocity))
        return ceFaceVelocity;
    if (!(in.DBi >= CoilMinDryBulb && in.DBi <= CoilMaxDryBulb))
        return ceTemperature;
    if (in.WBi > in.DBi)
        return ceWetBulbAboveDry;
    if (in.WBi > CoilMaxWetBulb)
        return ceWetBulbTooHigh;
    if (in.te >= in.DBi)
        return ceNothingToCool;
    if (!(in.te >= CoilMinSuction && in.te <= CoilMaxSuction))
        return ceSuction;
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
    static_assert(CoilMinFaceVelocity == 0.5 && CoilMaxFaceVelocity == 5.0 && CoilMinDryBulb == 5.0 &&
                      CoilMaxDryBulb == 45.0 && CoilMaxWetBulb == 32.0 && CoilMinSuction == -15.0 &&
                      CoilMaxSuction == 20.0,
                  "the texts below quote the validated range");
    switch (code) {
    case ceNone: return "The coil was rated.";
    case ceBadCoil: return "The coil model's face area and conductances must be above 0.";
    case ceNotFinite: return "An input is not a finite number.";
    case ceFaceVelocity: return "The face velocity must lie between 0.5 m/s and 5 m/s, where the model is validated.";
    case ceTemperature: return "The entering dry bulb must lie between 5 °C and 45 °C, where the model is validated.";
    case ceWetBulbAboveDry: return "The entering wet bulb is above the entering dry bulb.";
    case ceWetBulbTooLow: return "The entering wet bulb is below that of perfectly dry air.";
    case ceNothingToCool: return "The suction temperature is not below the entering dry bulb: there is nothing to cool.";
    case ceNumeric: return "The rating gave no finite result.";
    case ceSuction: return "The suction temperature must lie between -15 °C and 20 °C, where the model is validated.";
    case ceWetBulbTooHigh: return "The entering wet bulb must not be above 32 °C, where the model is validated.";
    case ceFrost:
        return "Part of the wet surface would be below 0 °C: frost would form, and the model leaves out its growth "
               "(the added resistance and the blocked fins), so the point is not rated.";
    default: return "Unknown coil rating error.";
    }
}

namespace {

bool SameAir(const TCoilAirSide& a, const TCoilSpec& coil, const TCoilInputs& in)
{
    return a.Valid && a.Vfi == in.Vfi && a.DBi == in.DBi && a.WBi == in.WBi && a.Coil.FaceArea == coil.FaceArea &&
           a.Coil.UAAir == coil.UAAir && a.Coil.VfRef == coil.VfRef && a.Coil.UARef == coil.UARef;
}

void TakeAir(TCoilAirSide& a, const TCoilSpec& coil, const TCoilInputs& in)
{
    a.Valid = true;
    a.Vfi = in.Vfi;
    a.DBi = in.DBi;
    a.WBi = in.WBi;
    a.Coil.FaceArea = coil.FaceArea;
    a.Coil.UAAir = coil.UAAir;
    a.Coil.VfRef = coil.VfRef;
    a.Coil.UARef = coil.UARef;
    const double t1 = in.DBi;
    const double w1 = HumRatio(t1, in.WBi, P);
    a.w1 = w1;
    a.DewPoint = std::numeric_limits<double>::quiet_NaN();
    if (!(w1 >= 0.0))
        return;
    a.h1 = Enthalpy(t1, w1);
    const TSatState wb = Saturated(in.WBi);
    a.hsWB = wb.H;
    a.hsWBSlope = wb.HSlope;
    a.qai = in.Vfi * coil.FaceArea;
    a.ma = a.qai / SpecificVolume(t1, w1, P);
    a.cp = 1.006 + 1.86 * w1; // moist air, per kg dry air
    const double c = a.ma * a.cp;
    a.uaAir = coil.UAAir * std::pow(in.Vfi / coil.VfRef, 0.8);
    const double uaRef = coil.UARef;
    a.ntuAir = a.uaAir / c;
    // Dry surface: air against the refrigerant through two resistances in series; the refrigerant's
    // capacity rate is infinite, so the effectiveness is that of a single stream.
    a.ntuDry = 1.0 / (1.0 / a.uaAir + 1.0 / uaRef) / c;
    // Where the surface is dry its temperature divides the air-to-refrigerant difference in the
    // ratio of the resistances, the same all along the air path since both UAs are shared out by area.
    a.toSurface = a.uaAir / (a.uaAir + uaRef);
}

double DewPointOf(TCoilAirSide& a)
{
    if (std::isnan(a.DewPoint))
        a.DewPoint = DewPoint(a.w1, P);
    return a.DewPoint;
}

} // namespace

int RateCoil(const TCoilSpec& coil, const TCoilInputs& in, TCoilResults& out)
{
    TCoilAirSide air;
    return RateCoil(coil, in, out, air);
}

int RateCoil(const TCoilSpec& coil, const TCoilInputs& in, TCoilResults& out, TCoilAirSide& air)
{
    if (const int code = Check(coil, in))
        return Fail(code, in, out);

    if (!SameAir(air, coil, in))
        TakeAir(air, coil, in);
    const double t1 = in.DBi;
    const double te = in.te;
    const double w1 = air.w1;
    if (!(w1 >= 0.0))
        return Fail(ceWetBulbTooLow, in, out);

    const double qai = air.qai;
    const double ma = air.ma;
    const double cp = air.cp;
    const double uaAir = air.uaAir;
    const double uaRef = coil.UARef;
    const double ntuAir = air.ntuAir;
    const double ntuDry = air.ntuDry;
    const double toSurface = air.toSurface;

    // The surface is warmest where the air enters. It is dry as long as it stays above the entering
    // dew point, so the three regimes follow from the surface temperature at the two faces of the
    // dry analysis. The dew point is kept with the air side, so a sweep's points along the suction
    // share one solve for it rather than each working out the surface's saturated humidity twice.
    const double t2Dry = te + (t1 - te) * std::exp(-ntuDry);
    double dryShare;
    if (te + (t2Dry - te) * toSurface >= DewPointOf(air))
        dryShare = 1.0;
    else if (te + (t1 - te) * toSurface <= DewPointOf(air))
        dryShare = 0.0;
    else {
        // Partly wet (Elmahdy & Mitalas; Braun, Klein & Mitchell): the air crosses a dry share of
        // the surface until the surface reaches the dew point, the rest is wet. The refrigerant sits
        // at one temperature, so the dry share is independent of the wet part and follows from the
        // dry analysis in closed form: the air temperature at the boundary is the one whose surface
        // lies at the dew point, and the dry part's exponential says how much surface that takes.
        const double tx = te + (DewPointOf(air) - te) / toSurface;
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
        // Wet part (after Braun, Klein & Mitchell), with a Lewis number of 1: enthalpy drives the
        // heat flow to the wet surface, which passes it to the refrigerant, so the surface at
        // temperature s sits under air of enthalpy hsat(s) + r (s - te), r = UAr cp / UAa, and the
        // surface it takes to cool the air follows as an integral over s of
        // (hsat'(s) + r) / (r (s - te)) ds, which must equal the air side's NTU over the wet part.
        // Braun takes hsat as one straight line; here it is a chord over each of a few sections
        // equally spaced in ln(s - te), so that each section is exact for its line and the whole
        // follows the curve. Air temperature and humidity relax towards the surface state at the
        // same rate, and against a surface whose s - te decays exponentially within a section both
        // integrate in closed form.
        const double tx = t2;
        const double hx = Enthalpy(tx, w1);
        const double r = uaRef * cp / uaAir;
        const double ntuWet = ntuAir * wetShare;
        // Surface at the wet inlet: the dew point where a dry part comes first (it ends there),
        // else where the surface balances the entering air, searched from that balance with the
        // saturation line straightened at the entering wet bulb.
        double sx;
        if (dryShare > 0.0)
            sx = DewPointOf(air);
        else {
            double start = in.WBi + (hx - air.hsWB - r * (in.WBi - te)) / (air.hsWBSlope + r);
            if (!(start > te && start < t1))
                start = te + 0.5 * std::max(in.WBi - te, 0.0);
            sx = SolveIncreasing(
                [hx, r, te](double s) {
                    const TSatState a = Saturated(s);
                    return TValueSlope{a.H + r * (s - te) - hx, a.HSlope + r};
                },
                te, t1, start, 1e-7);
        }
        TSatState node[WetSections + 1];
        node[0] = Saturated(sx);
        // The air's specific heat falls as it dries, and with it the enthalpy the air side moves
        // per kelvin: each section takes it at the air's mean humidity there, the outlet's from the
        // previous pass.
        double wAir[WetSections + 1];
        std::fill(std::begin(wAir), std::end(wAir), w1);
        // The span of ln(s - te) over the wet part, from a single line at the inlet slope to start
        // with, then by Newton's method on the sections' NTU, whose derivative in the span is the
        // integrand at the outlet.
        double span = ntuWet * r / (node[0].HSlope + r);
        double y = 0.0, w = w1;
        for (int k = 0; k < 30; ++k) {
            double ntu = 0.0; // in units of the entering air's specific heat
            double cpOut = cp;
            y = tx - te;
            w = w1;
            // The sections' equal steps in ln(s - te) as one ratio: one exp a pass instead of one
            // a section, and each section's log of its ratio is the step itself.
            const double step = span / WetSections;
            const double ratio = std::exp(-step);
            double gap = sx - te;
            for (int j = 0; j < WetSections; ++j) {
                gap *= ratio;
                node[j + 1] = Saturated(te + gap);
                const TSatState& a = node[j];
                const TSatState& b = node[j + 1];
                const double cpj = 1.006 + 0.93 * (std::min(w, w1) + wAir[j + 1]);
                const double rj = r * cpj / cp;
                cpOut = cpj;
                const double slope = Chord(a.H, b.H, a.HSlope, b.HSlope, a.T, b.T);
                const double lambda = rj / (slope + rj); // rate of ln(s - te) against the air's NTU
                const double from = a.T - te, to = b.T - te;
                const double tau = step / lambda;
                ntu += tau * cpj / cp;
                // Air temperature and humidity against a surface whose s - te decays as e^(-lambda tau).
                const double decay = std::exp(-tau);
                const double pull = (to - from * decay) / (1.0 - lambda);
                const double ws = Chord(a.W, b.W, a.WSlope, b.WSlope, a.T, b.T);
                const double w0 = a.W - ws * from;
                y = y * decay + pull;
                w = w0 + (w - w0) * decay + ws * pull;
                wAir[j + 1] = std::min(w, w1);
            }
            const double newton = (ntuWet - ntu) / (node[WetSections].HSlope / r + cpOut / cp);
            if (!(std::abs(newton) > 1e-8 * (1.0 + span)))
                break;
            span += newton;
        }
        if (node[WetSections].T < 0.0)
            return Fail(ceFrost, in, out);
        t2 = te + y;
        w2 = std::min(w, w1);
        // Near saturation the air can be driven above the saturation curve: that water leaves as
        // condensate, and the air leaves saturated at the same enthalpy.
        if (w2 > SatHumRatio(t2, P)) {
            t2 = SatTemperature(Enthalpy(t2, w2), P, te, t1, t2);
            w2 = std::min(SatHumRatio(t2, P), w1);
        }
    }
    // The leaving wet bulb, searched from the entering one moved along the saturation line by the
    // enthalpy the air gave up.
    const double wb2 =
        std::min(WetBulb(t2, w2, P, Psychro::MinTemperature, in.WBi + (Enthalpy(t2, w2) - air.h1) / air.hsWBSlope), t2);

    // Split so that Qs = Qt exactly when no moisture condenses, and Qs <= Qt always.
    const double qs = ma * (1.006 + 1.86 * w2) * (t1 - t2);
    const double qt = qs + ma * (w1 - w2) * (2501.0 + 1.86 * t1);

    out = TCoilResults{ma, qai, qt, qs, t2, wb2, dryShare < 1.0, dryShare};
    if (!(std::isfinite(ma) && std::isfinite(qt) && std::isfinite(qs) && std::isfinite(wb2) && t2 > te && t2 <= t1))
        return Fail(ceNumeric, in, out);
    return ceNone;
}
