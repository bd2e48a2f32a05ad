#pragma once
// A second opinion on RateCoil for the tests: the coil integrated numerically along the air path.
// It shares nothing with the engine but the psychrometric functions and the coil data. The air
// crosses the surface in many small segments, each with its share of both UAs by area; a segment
// is dry or wet by its own surface temperature against the air's dew point there, so the dry and
// wet parts come out of the integration instead of being assumed. The wet segments use the true
// saturation curve (no linearised slope), moist-air properties at the local state, and a Lewis
// number of 1: sensible and moisture transfer both driven towards the saturated surface state.
#include "engine/sim/CoilRating.h"

#include <functional>
#include <string>

struct TOracleResults {
    double Qt, Qs, DBo, WBo;
    double DryFraction; // share of the segments that were dry
    double ColdestWetSurface; // surface temperature of the last wet segment; +inf when all were dry
};

// Throws Psychro::EPsychroError for inputs without physical meaning.
TOracleResults IntegrateCoil(const TCoilSpec& coil, const TCoilInputs& in, int segments);

// Points over the range in which the engine rates: every model, face velocities, entering states
// from cool and dry to hot and saturated, suction temperatures; te < DBi. `dense` takes finer steps
// (for the accuracy table; the test takes the coarser grid).
void ForValidatedGrid(bool dense, const std::function<void(const TCoilSpec&, const TCoilInputs&)>& visit);

// The largest differences between RateCoil and the integration at 200 segments over that grid.
struct TAccuracy {
    double Qt = 0, Qs = 0;   // relative
    double DBo = 0, WBo = 0; // K
    long Compared = 0;
    long Frost = 0;     // points where the integration's wet surface falls below 0 °C
    long Refused = 0;   // points the engine did not rate (frost among them)
    std::string WorstQt, WorstDBo; // where the largest Qt and DBo differences were
};
TAccuracy MeasureAccuracy(bool dense);
