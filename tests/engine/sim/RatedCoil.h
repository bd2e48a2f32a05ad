#pragma once
// A rating that must succeed, and a point named the way a failure message needs it.
#include "engine/sim/CoilRating.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

inline std::string Describe(const TCoilSpec& coil, const TCoilInputs& in)
{
    std::ostringstream s;
    s << coil.Name << " Vfi " << in.Vfi << " DBi " << in.DBi << " WBi " << in.WBi << " te " << in.te;
    return s.str();
}

inline TCoilResults Rated(const TCoilSpec& coil, const TCoilInputs& in)
{
    TCoilResults out{};
    EXPECT_EQ(RateCoil(coil, in, out), 0) << Describe(coil, in);
    return out;
}
