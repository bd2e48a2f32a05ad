#pragma once
// A second opinion on RateCoil for the tests: the coil integrated numerically along the air path.
// It shares nothing with the engine but the psychrometric functions and the coil data. The air
// crosses the surface in many small segments, each with its share of both UAs by area; a segment
// is dry or wet by its own surface temperature against the air's dew point there, so the dry and
// wet parts come out of the integration instead of being assumed. The wet segments use the true
// saturation curve (no linearised slope), moist-air properties at the local state, and a Lewis
// number of 1: sensible and moisture transfer both driven towards the saturated surface state.
#include "engine/sim/CoilRating.h"

struct TOracleResults {
    double Qt, Qs, DBo, WBo;
    double DryFraction; // share of the segments that were dry
};

// Throws Psychro::EPsychroError for inputs without physical meaning.
TOracleResults IntegrateCoil(const TCoilSpec& coil, const TCoilInputs& in, int segments);
