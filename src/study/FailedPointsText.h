#pragma once
// The closing words about a run's failed calculations, the same from koru-sweep and the window.
#include "results/ResultsUnits.h"
#include "study/SweepGrid.h"

#include <cstdint>
#include <string>

// "N points failed to calculate and are written with the engine's zeros; the first, line L of
// OUTPUT (Vfi …, DBi …, WBi …, te …): the engine's reason". `first` is the slice's first point in
// grid order, `header` whether the file begins with the header line; `units` null for the
// engine's. Empty when no point failed.
std::string FailedPointsText(const TFailedPoints& failed, std::int64_t first, bool header, const std::string& output,
                             const TResultsUnits* units = nullptr);
