#pragma once
// What a run with a solve says when it ends: the first points where the target was not reached,
// how many more there were, and how many points were solved with how many engine calls. koru-sweep
// writes it on standard error; the main window shows it with the run's status.
#include "study/SolvePoint.h"

#include <string>
#include <vector>

struct TSolveReport {
    std::vector<std::string> Failures; // "target not reached at point ...", the first few
    std::string More;                  // "... and N more points where it was not reached", or empty
    std::string Summary;               // "Solved S of P points, C engine calls per point"
    bool AnyFailed = false;
};

TSolveReport MakeSolveReport(const TPointSolver& solver);
