#pragma once
// Moist-air properties after the ASHRAE Handbook—Fundamentals (2017), chapter 1: one
// implementation for the engine's coil model and for anything that draws or reports air states.
// SI units: temperatures in °C, pressures in Pa, humidity ratios in kg water per kg dry air,
// enthalpies in kJ per kg dry air, specific volumes in m³ per kg dry air.
//
// Hand-written: neither the standard library nor any Debian package offers psychrometrics for C++.
#include <stdexcept>

namespace Psychro {

constexpr double StandardPressure = 101325.0; // Pa

// Range of the Hyland–Wexler saturation-pressure correlations.
constexpr double MinTemperature = -100.0;
constexpr double MaxTemperature = 200.0;

// Raised by the checked functions below for a state that does not exist: a temperature outside
// the correlations' range, a wet bulb above the dry bulb, a humidity ratio below 0 or above
// saturation, a pressure at which the air would boil.
class EPsychroError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// Saturation pressure of water vapour: over ice below 0 °C, over liquid water from 0 °C on.
double SatPressure(double t);

// Humidity ratio of saturated air.
double SatHumRatio(double t, double p = StandardPressure);

// Humidity ratio from dry bulb and psychrometric wet bulb (the wick counts as frozen below 0 °C).
double HumRatio(double tdb, double twb, double p = StandardPressure);

// Relative humidity (0 to 1) of air with humidity ratio w, and the humidity ratio at a relative
// humidity: the lines of constant relative humidity.
double RelHumidity(double tdb, double w, double p = StandardPressure);
double HumRatioFromRelHumidity(double tdb, double rh, double p = StandardPressure);

// Enthalpy of moist air, and the dry bulb at which air of humidity ratio w has enthalpy h.
double Enthalpy(double tdb, double w);
double DryBulbFromEnthalpy(double h, double w);

// Specific volume of moist air per unit mass of dry air.
double SpecificVolume(double tdb, double w, double p = StandardPressure);

// Dew point (frost point below 0 °C) of air with humidity ratio w.
double DewPoint(double w, double p = StandardPressure);

// Wet bulb from dry bulb and humidity ratio, to within 1e-6 K.
// Just below 0 °C the ice and water forms overlap (both give the same humidity ratio for a
// wet bulb a little below 0 °C and one a little above); the water root is taken there.
double WetBulb(double tdb, double w, double p = StandardPressure);

// Temperature of saturated air of enthalpy h.
double SatTemperature(double h, double p = StandardPressure);

// The same formulas without argument checks, for callers that have checked their inputs and
// cannot afford an exception (the coil rating runs millions of times per sweep). Outside the
// checked functions' domain they return a number without meaning, possibly NaN.
namespace Raw {
double SatPressure(double t);
double SatHumRatio(double t, double p);
double SatHumRatioSlope(double t, double p); // dWs/dt, per K
// Both at once, for the price of one saturation pressure.
struct TSatHumRatio {
    double Value, Slope;
};
TSatHumRatio SatHumRatioAndSlope(double t, double p);
double HumRatio(double tdb, double twb, double p);
double DewPoint(double w, double p);
// Root searched between lo and tdb (°C), both within the correlations' range, from tdb or from a
// closer start.
double WetBulb(double tdb, double w, double p, double lo);
double WetBulb(double tdb, double w, double p, double lo, double start);
// Root searched between lo and hi (°C), starting from x.
double SatTemperature(double h, double p, double lo, double hi, double x);

inline double Enthalpy(double tdb, double w)
{
    return 1.006 * tdb + w * (2501.0 + 1.86 * tdb);
}

inline double SpecificVolume(double tdb, double w, double p)
{
    return 0.287042 * (tdb + 273.15) * (1.0 + 1.607858 * w) / (p * 1e-3);
}

inline double SatEnthalpy(double t, double p)
{
    return Enthalpy(t, SatHumRatio(t, p));
}
} // namespace Raw

} // namespace Psychro
