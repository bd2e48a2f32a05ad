#pragma once
// Rating of a direct-expansion cooling coil: effectiveness–NTU for the dry surface, Braun's
// enthalpy-based effectiveness for the wet surface, and a coil partly wet split into the two at the
// point where the surface reaches the entering dew point; refrigerant evaporating at the suction
// temperature. docs/engine.md gives the model and its equations.
// Units: face velocity m/s, temperatures °C, mass flow kg/s of dry air, volume flow m³/s,
// capacities kW, conductances kW/K.
#include "psychro/Psychrometrics.h"

#include <string>
#include <string_view>
#include <vector>

// The air pressure the coil is rated at: the standard atmosphere at sea level. Whatever draws the
// rated states (the psychrometric chart) draws them at this pressure.
inline constexpr double CoilAirPressure = Psychro::StandardPressure; // Pa

struct TCoilSpec {
    std::string Name;
    double FaceArea; // m²
    int Rows;
    double UAAir;    // air-side conductance at VfRef, kW/K
    double VfRef;    // m/s
    double UARef;    // refrigerant side and tube wall, kW/K
};

// A small catalogue of models; the first entry is the default.
const std::vector<TCoilSpec>& CoilCatalogue();

// Exact, case-sensitive name match; nullptr when there is no such model.
const TCoilSpec* FindCoil(std::string_view name);

struct TCoilInputs {
    double Vfi; // face velocity
    double DBi; // entering dry bulb
    double WBi; // entering wet bulb
    double te;  // suction (evaporating) temperature
};

struct TCoilResults {
    double ma;  // dry-air mass flow
    double Qai; // entering volume flow
    double Qt;  // total capacity
    double Qs;  // sensible capacity
    double DBo; // leaving dry bulb
    double WBo; // leaving wet bulb
    bool Wet;   // the coil condenses moisture
    double DryFraction; // share of the surface that stays dry: 1 dry, 0 wholly wet, between partly wet
};

// Codes that RateCoil returns; 0 is success. New codes go at the end: the engine reports them as
// its CalcError.
enum TCoilError : int {
    ceNone = 0,
    ceBadCoil,          // the model's data are not usable
    ceNotFinite,        // an input is NaN or infinite
    ceFaceVelocity,     // outside the validated range
    ceTemperature,      // entering dry bulb outside the validated range
    ceWetBulbAboveDry,  // wet bulb above dry bulb
    ceWetBulbTooLow,    // wet bulb below that of perfectly dry air
    ceNothingToCool,    // suction not below the entering dry bulb
    ceNumeric,          // the calculation gave no finite result
    ceSuction,          // suction temperature outside the validated range
    ceWetBulbTooHigh,   // entering wet bulb above the validated range
    ceFrost,            // part of the wet surface below 0 °C: frost, which the model leaves out
};

// The range in which the model has been checked against a numerical integration of the coil
// (docs/engine.md); RateCoil refuses points outside it rather than rate them unchecked.
constexpr double CoilMinFaceVelocity = 0.5; // m/s
constexpr double CoilMaxFaceVelocity = 5.0; // m/s
constexpr double CoilMinDryBulb = 5.0;      // °C, entering
constexpr double CoilMaxDryBulb = 45.0;     // °C, entering
constexpr double CoilMaxWetBulb = 32.0;     // °C, entering
constexpr double CoilMinSuction = -15.0;    // °C
constexpr double CoilMaxSuction = 20.0;     // °C

// A sentence that explains a code of RateCoil.
std::string_view CoilErrorText(int code);

// What a rating works out from the coil and the entering air alone: the air's humidity, mass flow
// and conductances, its dew point, and saturated air at its wet bulb. A sweep walks the
// suction temperature innermost, so these repeat from point to point; kept here, they are taken
// again only when the coil's data, the face velocity, the dry bulb or the wet bulb change. The
// same operations give the same numbers, so a rating is the same bit for bit with or without.
struct TCoilAirSide {
    TCoilSpec Coil{};  // the key: Name is left empty, only the numbers count
    double Vfi = 0.0, DBi = 0.0, WBi = 0.0;
    bool Valid = false;
    double w1 = 0, h1 = 0, qai = 0, ma = 0, cp = 0, uaAir = 0, ntuAir = 0, ntuDry = 0, toSurface = 0;
    // Saturated air at the entering wet bulb, enthalpy and its slope: where the searches for the
    // leaving wet bulb and the wet surface's inlet temperature start.
    double hsWB = 0, hsWBSlope = 0;
    double DewPoint = 0; // NaN until needed
};

// Rates the coil at the inputs. Returns 0 on success; otherwise a TCoilError, with every output
// finite: flows and capacities 0, leaving temperatures the entering ones (0 where those are not
// finite). Never throws and never allocates. The second form keeps the air side in reuse for the
// next call.
int RateCoil(const TCoilSpec& coil, const TCoilInputs& in, TCoilResults& out);
int RateCoil(const TCoilSpec& coil, const TCoilInputs& in, TCoilResults& out, TCoilAirSide& reuse);
