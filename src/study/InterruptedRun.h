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
// is raised (EOleError); the file is only read. `calculation` makes the lines as the run makes them.
// A finished run of `grid` is no interrupted one either, but gives Lines the grid's point count, so
// that a caller can write it anew, to the same bytes, without asking.
TResumeState FindInterruptedRun(const std::string& path, const TSweepGrid& grid, const TKoruCoil& coil,
                                const TPointCalculation& calculation = {});

// What writing `path` anew would destroy that the user may still want, so that Loop asks first.
enum class TReplaceRisk {
    rkNone,         // nothing there, an empty or special file, a header alone, or a finished run
    rkNotResults,   // its first line is neither the results header nor a results line
    rkUnfinishedRun // a results file that may be a run stopped before its end, of another sweep
};
struct TReplaceCheck {
    TReplaceRisk Risk = TReplaceRisk::rkNone;
    std::int64_t Points = 0; // the results lines of an unfinished run
};
// Only reads the file. A grid run's file is taken as finished when it holds every combination of
// the input values it contains, in whole lines: the file of a run stopped after some of them lacks
// combinations (the outer variables' later values with the inner ones' earlier values). A file
// that ends inside a line, has lines that are no results, or too many distinct values to be one
// of the window's grids (a design of koru-sweep) may be unfinished too. A run stopped just after
// an outer variable's step looks like a finished run of a smaller grid, and is taken as one.
TReplaceCheck CheckBeforeReplacing(const std::string& path);
