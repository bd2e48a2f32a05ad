#pragma once
// Before the main window's Loop writes its file anew: whether the file already holds an
// interrupted run of the same sweep, which the user may continue instead. The checks are those of
// koru-sweep --resume; the expected lines come from the window's own engine.
#include "engine/KoruCoil.h"
#include "study/ResumeCheck.h"
#include "study/SweepGrid.h"

#include <string>

// The state of `path` when it holds the header and the lines of some, but not all, points of
// `grid`, as a stopped or failed run leaves them; Exists is false for no file, an empty or complete
// one and a file of another sweep, all of which a run simply writes anew. The engine calculates
// the first and last lines found for comparison; its four inputs are put back and calculated
// afterwards, so that the run that follows starts from the engine as it was. An engine failure
// is raised (EOleError); the file is only read.
TResumeState FindInterruptedRun(const std::string& path, const TSweepGrid& grid, const TKoruCoil& coil);
