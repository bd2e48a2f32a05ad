/*
 * Turns a solver's counters and kept failure messages into end-of-run text. The counters are read
 * one by one, so the figures agree only once no worker is still solving.
 */
#include "study/SolveReport.h"

#include <cstdio>

TSolveReport MakeSolveReport(const TPointSolver& solver)
{
    TSolveReport report;
    const std::int64_t points = solver.Points(), failed = solver.Failed();
    for (const std::string& failure : solver.FirstFailures())
        report.Failures.push_back("target not reached at " + failure);
    const auto kept = static_cast<std::int64_t>(TPointSolver::KeptFailures);
    // The solver keeps at most KeptFailures messages but counts them all: 13 failures list 10 and
    // report 3 more.
    if (failed > kept)
        report.More = "... and " + std::to_string(failed - kept) + " more points where it was not reached";
    char summary[128];
    std::snprintf(summary, sizeof summary, "Solved %lld of %lld points, %.1f engine calls per point",
                  static_cast<long long>(points - failed), static_cast<long long>(points),
                  points > 0 ? static_cast<double>(solver.EngineCalls()) / static_cast<double>(points) : 0.0);
    report.Summary = summary;
    report.AnyFailed = failed > 0;
    return report;
}
