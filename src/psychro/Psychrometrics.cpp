/*
 * Computes the properties of humid air from one another, in °C, Pa, kg of water per kg of dry air,
 * and kJ/kg. Everything about saturation rests on LnSatPressure, whose value and slope feed both
 * the direct formulas and the Newton searches run by SolveIncreasing. The functions in Raw do the
 * arithmetic and check nothing, so their callers must keep to valid air; those of the same name
 * outside it check their input, throw EPsychroError, and then mostly call the Raw one. Where a
 * quantity has no direct inverse, as with wet bulb, dew point and saturation temperature, it is
 * searched for between bounds.
 */
#include "psychro/Psychrometrics.h"

#include "psychro/Solve.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Psychro {

namespace {

constexpr double Kelvin = 273.15;
constexpr double MolarRatio = 0.621945; // molar mass of water over that of dry air

// ln(pws) and its derivative in T (K): Hyland–Wexler over ice below the triple point, over water above.
struct TLnPws {
    double Value;
    double Slope;
};

inline TLnPws LnSatPressure(double t)
{
    const double T = t + Kelvin;
    // Exactly 0 °C takes the water branch; the ice tests elsewhere use the same comparison and
    // have to agree with it.
    if (t < 0.0) {
        constexpr double C1 = -5.6745359e3, C2 = 6.3925247, C3 = -9.6778430e-3, C4 = 6.2215701e-7,
                         C5 = 2.0747825e-9, C6 = -9.4840240e-13, C7 = 4.1635019;
        // The second member is the term-by-term derivative of the first. A change to one needs the
        // same change to the other, or the searches step by a wrong slope.
        return {C1 / T + C2 + T * (C3 + T * (C4 + T * (C5 + T * C6))) + C7 * std::log(T),
                -C1 / (T * T) + C3 + T * (2 * C4 + T * (3 * C5 + T * 4 * C6)) + C7 / T};
    }
    constexpr double C8 = -5.8002206e3, C9 = 1.3914993, C10 = -4.8640239e-2, C11 = 4.1764768e-5,
                     C12 = -1.4452093e-8, C13 = 6.5459673;
    return {C8 / T + C9 + T * (C10 + T * (C11 + T * C12)) + C13 * std::log(T),
            -C8 / (T * T) + C10 + T * (2 * C11 + T * 3 * C12) + C13 / T};
}

// Humidity ratio from dry and wet bulb, with its derivative in the wet bulb (for Newton's method).
struct THumRatio {
    double Value;
    double Slope;
};

inline THumRatio HumRatioAndSlope(double tdb, double twb, double p)
{
    const TLnPws ln = LnSatPressure(twb);
    const double pws = std::exp(ln.Value);
    const double ws = MolarRatio * pws / (p - pws);
    // The derivative of the line above by the quotient rule, using dpws = pws × ln.Slope.
    const double dws = MolarRatio * p * pws * ln.Slope / ((p - pws) * (p - pws));
    // Latent heat terms of the wick: ice below 0 °C, water above.
    const bool ice = twb < 0.0;
    const double a0 = ice ? 2830.0 : 2501.0;
    const double a1 = ice ? 0.24 : 2.326;
    // In both cases d1 equals a1 + 1.86 (0.24 + 1.86 = 2.1 and 2.326 + 1.86 = 4.186). That makes
    // num / den come out as ws when the wet bulb equals the dry bulb, so saturated air lies on the
    // saturation curve.
    const double d1 = ice ? 2.1 : 4.186;
    const double num = (a0 - a1 * twb) * ws - 1.006 * (tdb - twb);
    const double den = a0 + 1.86 * tdb - d1 * twb;
    const double dnum = -a1 * ws + (a0 - a1 * twb) * dws + 1.006;
    // Quotient rule; `den` falls by d1 per kelvin of wet bulb, hence the plus sign.
    return {num / den, (dnum * den + num * d1) / (den * den)};
}

// HumRatioAndSlope(tdb, 0, p).Value with the saturation pressure at 0 °C worked out once: the
// wet-bulb search asks for it at every call, and the coil rating makes that call at every point.
double HumRatioAtZeroWetBulb(double tdb, double p)
{
    // Depends on no argument, so one value serves every pressure.
    static const double pws = std::exp(LnSatPressure(0.0).Value);
    const double ws = MolarRatio * pws / (p - pws);
    // At a wet bulb of 0 the a1 and d1 terms vanish and the water constants apply. The numbers
    // must match those in HumRatioAndSlope.
    return (2501.0 * ws - 1.006 * tdb) / (2501.0 + 1.86 * tdb);
}

std::string Num(double v)
{
    // %g prints at most six significant digits, which with sign and exponent fits easily.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void CheckFinite(double v, const char* what)
{
    if (!std::isfinite(v))
        throw EPsychroError(std::string(what) + " is not a finite number");
}

void CheckTemperature(double t, const char* what)
{
    // Has to come first: NaN compares false with both limits and would pass the range test below.
    CheckFinite(t, what);
    if (t < MinTemperature || t > MaxTemperature)
        throw EPsychroError(std::string(what) + " " + Num(t) + " °C is outside " +
                            Num(MinTemperature) + " °C to " + Num(MaxTemperature) + " °C");
}

void CheckPressure(double p)
{
    CheckFinite(p, "The pressure");
    if (p <= 0.0)
        throw EPsychroError("The pressure " + Num(p) + " Pa is not above 0");
}

// Saturated air exists only below the boiling point at the given pressure.
void CheckBelowBoiling(double t, double p, const char* what)
{
    // Equality is refused too, because the humidity formulas divide by p − pws. Call it after the
    // temperature and pressure checks.
    if (Raw::SatPressure(t) >= p)
        throw EPsychroError(std::string(what) + " " + Num(t) + " °C is at or above the boiling point at " +
                            Num(p) + " Pa");
}

double BoilingPoint(double p)
{
    // Solved in logarithms, where the curve is much closer to straight than the pressure itself.
    // The root must lie between the two temperature limits; SatTemperature calls this only when
    // the vapour pressure at MaxTemperature reaches p.
    const double lnP = std::log(p);
    return SolveIncreasing(
        [lnP](double t) {
            const TLnPws ln = LnSatPressure(t);
            return TValueSlope{ln.Value - lnP, ln.Slope};
        },
        MinTemperature, MaxTemperature, 100.0, 1e-9);
}

void CheckHumRatio(double w)
{
    CheckFinite(w, "The humidity ratio");
    if (w < 0.0)
        throw EPsychroError("The humidity ratio " + Num(w) + " kg/kg is below 0");
}

} // namespace

namespace Raw {

double SatPressure(double t)
{
    return std::exp(LnSatPressure(t).Value);
}

double SatHumRatio(double t, double p)
{
    const double pws = SatPressure(t);
    // The ratio of the two partial pressures times that of the molar masses. At 20 °C and 101325
    // Pa, pws is about 2339 Pa and the result about 0.0147. At or past boiling the divisor is zero
    // or negative.
    return MolarRatio * pws / (p - pws);
}

double SatHumRatioSlope(double t, double p)
{
    const TLnPws ln = LnSatPressure(t);
    const double pws = std::exp(ln.Value);
    return MolarRatio * p * pws * ln.Slope / ((p - pws) * (p - pws));
}

TSatHumRatio SatHumRatioAndSlope(double t, double p)
{
    // One evaluation of the logarithm and exponential serves both results.
    const TLnPws ln = LnSatPressure(t);
    const double pws = std::exp(ln.Value);
    return {MolarRatio * pws / (p - pws), MolarRatio * p * pws * ln.Slope / ((p - pws) * (p - pws))};
}

double HumRatio(double tdb, double twb, double p)
{
    return HumRatioAndSlope(tdb, twb, p).Value;
}

double DewPoint(double w, double p)
{
    // The saturation formula solved for the vapour pressure: w = 0.010 at 101325 Pa gives about
    // 1603 Pa. Here w has to be above 0, since the logarithm of pw is taken next.
    const double pw = p * w / (MolarRatio + w);
    const double lnPw = std::log(pw);
    // The handbook's direct correlations are only good to about 0.1 K but make a close start.
    const double a = std::log(pw * 1e-3);
    double guess = pw >= 611.2 ? 6.54 + a * (14.526 + a * (0.7389 + a * 0.09486)) + 0.4569 * std::pow(pw * 1e-3, 0.1984)
                               : 6.09 + a * (12.608 + a * 0.4959);
    return SolveIncreasing(
        [lnPw](double t) {
            const TLnPws ln = LnSatPressure(t);
            return TValueSlope{ln.Value - lnPw, ln.Slope};
        },
        MinTemperature, MaxTemperature, guess, 1e-9);
}

double WetBulb(double tdb, double w, double p, double lo)
{
    // With no better guess the search starts at the dry bulb, its upper bound.
    return WetBulb(tdb, w, p, lo, tdb);
}

double WetBulb(double tdb, double w, double p, double lo, double start)
{
    // Zero where the wet bulb yields the wanted humidity ratio; a higher trial wet bulb gives a
    // higher ratio.
    const auto f = [tdb, w, p](double t) {
        const THumRatio r = HumRatioAndSlope(tdb, t, p);
        return TValueSlope{r.Value - w, r.Slope};
    };
    // Prefer the water root where the ice and water forms overlap, so that the answer does not
    // depend on where the search starts.
    if (tdb > 0.0 && lo < 0.0 && HumRatioAtZeroWetBulb(tdb, p) <= w)
        lo = 0.0;
    // The wet bulb cannot exceed the dry bulb. A start outside the bounds falls back to this one,
    // and so does NaN, which is why the test below is written as a negation.
    const double hi = tdb;
    // Newton's steps on this convex curve stay above the root once there; from a start below
    // it, the first step takes them there.
    if (!(start >= lo && start <= hi))
        start = hi;
    return SolveIncreasing(f, lo, hi, start, 1e-9);
}

double SatTemperature(double h, double p, double lo, double hi, double x)
{
    // The enthalpy of saturated air less h, with its slope by the product rule, since both ws and
    // the bracket depend on t.
    const auto f = [h, p](double t) {
        const TLnPws ln = LnSatPressure(t);
        const double pws = std::exp(ln.Value);
        const double ws = MolarRatio * pws / (p - pws);
        const double dws = MolarRatio * p * pws * ln.Slope / ((p - pws) * (p - pws));
        return TValueSlope{1.006 * t + ws * (2501.0 + 1.86 * t) - h,
                           1.006 + 1.86 * ws + dws * (2501.0 + 1.86 * t)};
    };
    return SolveIncreasing(f, lo, hi, x, 1e-9);
}

} // namespace Raw

double SatPressure(double t)
{
    CheckTemperature(t, "The temperature");
    return Raw::SatPressure(t);
}

double SatHumRatio(double t, double p)
{
    CheckTemperature(t, "The temperature");
    CheckPressure(p);
    CheckBelowBoiling(t, p, "The temperature");
    return Raw::SatHumRatio(t, p);
}

double HumRatio(double tdb, double twb, double p)
{
    CheckTemperature(tdb, "The dry bulb");
    CheckTemperature(twb, "The wet bulb");
    CheckPressure(p);
    // Equal bulbs are allowed: that is saturated air.
    if (twb > tdb)
        throw EPsychroError("The wet bulb " + Num(twb) + " °C is above the dry bulb " + Num(tdb) + " °C");
    CheckBelowBoiling(twb, p, "The wet bulb");
    const double w = Raw::HumRatio(tdb, twb, p);
    // Two bulbs can each be in range and still describe no real air: a dry bulb of 10 °C with a
    // wet bulb of 0 °C at 101325 Pa gives about −0.00025. The chart counts such rows as Invalid.
    if (w < 0.0)
        throw EPsychroError("The wet bulb " + Num(twb) + " °C is below that of dry air at " + Num(tdb) + " °C");
    return w;
}

double RelHumidity(double tdb, double w, double p)
{
    CheckTemperature(tdb, "The dry bulb");
    CheckHumRatio(w);
    CheckPressure(p);
    CheckBelowBoiling(tdb, p, "The dry bulb");
    // Relative humidity is the ratio of vapour pressures, not of humidity ratios. It is not
    // capped, so w above saturation gives more than 1.
    const double pw = p * w / (MolarRatio + w);
    return pw / Raw::SatPressure(tdb);
}

double HumRatioFromRelHumidity(double tdb, double rh, double p)
{
    CheckTemperature(tdb, "The dry bulb");
    CheckFinite(rh, "The relative humidity");
    if (rh < 0.0 || rh > 1.0)
        throw EPsychroError("The relative humidity " + Num(rh) + " is outside 0 to 1");
    CheckPressure(p);
    // Tested on the dry bulb whatever rh is, so every relative-humidity line on the chart ends at
    // the same temperature as the saturation curve.
    CheckBelowBoiling(tdb, p, "The dry bulb");
    const double pw = rh * Raw::SatPressure(tdb);
    return MolarRatio * pw / (p - pw);
}

double DryBulbFromEnthalpy(double h, double w)
{
    CheckFinite(h, "The enthalpy");
    CheckHumRatio(w);
    // Solves h = 1.006 t + w (2501 + 1.86 t) for t: h = 50 and w = 0.010 give 24.99 / 1.0246,
    // about 24.4 °C. The check on w keeps the divisor positive.
    return (h - 2501.0 * w) / (1.006 + 1.86 * w);
}

double Enthalpy(double tdb, double w)
{
    CheckFinite(tdb, "The dry bulb");
    CheckHumRatio(w);
    return Raw::Enthalpy(tdb, w);
}

double SpecificVolume(double tdb, double w, double p)
{
    CheckFinite(tdb, "The dry bulb");
    if (tdb <= -Kelvin)
        throw EPsychroError("The dry bulb " + Num(tdb) + " °C is at or below absolute zero");
    CheckHumRatio(w);
    CheckPressure(p);
    return Raw::SpecificVolume(tdb, w, p);
}

double DewPoint(double w, double p)
{
    CheckHumRatio(w);
    CheckPressure(p);
    const double pw = p * w / (MolarRatio + w);
    // Perfectly dry air has pw = 0 and is refused here, before Raw::DewPoint takes a logarithm.
    if (pw < Raw::SatPressure(MinTemperature) || pw > Raw::SatPressure(MaxTemperature))
        throw EPsychroError("The dew point of humidity ratio " + Num(w) + " kg/kg is outside " +
                            Num(MinTemperature) + " °C to " + Num(MaxTemperature) + " °C");
    return Raw::DewPoint(w, p);
}

double WetBulb(double tdb, double w, double p)
{
    CheckTemperature(tdb, "The dry bulb");
    CheckHumRatio(w);
    CheckPressure(p);
    CheckBelowBoiling(tdb, p, "The dry bulb");
    // With room for rounding, so that saturated air is not refused.
    if (w > Raw::SatHumRatio(tdb, p) * (1.0 + 1e-12))
        throw EPsychroError("The humidity ratio " + Num(w) + " kg/kg is above saturation at " + Num(tdb) + " °C");
    // Together with the saturation test this brackets the root: the ratio is at most w at
    // MinTemperature and, but for rounding, at least w at the dry bulb.
    if (Raw::HumRatio(tdb, MinTemperature, p) > w)
        throw EPsychroError("The wet bulb of humidity ratio " + Num(w) + " kg/kg at " + Num(tdb) +
                            " °C is below " + Num(MinTemperature) + " °C");
    return Raw::WetBulb(tdb, w, p, MinTemperature);
}

double SatTemperature(double h, double p)
{
    CheckFinite(h, "The enthalpy");
    CheckPressure(p);
    // Saturated air exists only below the boiling point.
    const double top = Raw::SatPressure(MaxTemperature) < p ? MaxTemperature : BoilingPoint(p) - 1e-6;
    // When air can boil within the temperature range, `top` sits a hair below the boiling point,
    // which keeps p − pws above 0 in the enthalpy here and in the search.
    if (h < Raw::SatEnthalpy(MinTemperature, p) || h > Raw::SatEnthalpy(top, p))
        throw EPsychroError("No saturated air at " + Num(p) + " Pa has the enthalpy " + Num(h) + " kJ/kg");
    return Raw::SatTemperature(h, p, MinTemperature, top, top);
}

} // namespace Psychro
