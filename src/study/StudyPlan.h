#pragma once
// The studies the main window runs beside its nested grid: a sampling design over the checked
// variables' Start-End, a list of points from a file, or a solve for a target with the other
// checked variables swept as the grid sweeps them. Each becomes the grid or design, and the point
// calculation, that koru-sweep makes of the matching command, so that both write the same file.
#include "results/ResultsUnits.h"
#include "study/SolvePoint.h"
#include "study/SweepDesign.h"
#include "study/SweepGrid.h"
#include "study/LoopVariables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

enum class TStudyKind { skGrid, skDesign, skPointList, skSolve };

struct TStudyChoice {
    TStudyKind Kind = TStudyKind::skGrid;
    // A design: its kind, sample count and seed (none: the kind's default, or no shift for Sobol').
    TDesignKind Design = TDesignKind::dkLhs;
    std::int64_t Samples = 100;
    std::optional<std::uint64_t> Seed;
    // A point list: the CSV file.
    std::string PointsFile;
    // A solve: the table index of the input solved for, the results column and its target.
    int SolveFor = 0;
    int SolveColumn = rcQt;
    double SolveTarget = 0;
};

// A study set-up that cannot run, with the reason in the window's words.
class EStudyRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct TStudyPlan {
    // The table and check marks the run takes: those given, less the solved input for a solve.
    TLoopVariables Vars{};
    std::array<bool, LoopVariableCount> Checked{};
    std::shared_ptr<const TSweepDesign> Design; // null for the table's grid
    std::optional<TPointSolver> Solver;
    std::string Description; // a design's: what it samples, the seed included

    TPointCalculation Calculation() const { return Solver ? TPointCalculation(*Solver) : TPointCalculation{}; }
    // The points in the run's one order, as the run walks them.
    TSweepGrid Grid() const;
};

// The plan of `choice` over the table and its check marks; `output` is the results file, which a
// point list may not be. Values in the table and the choice are in the engine's units; a point
// list's are in `units` (null: the engine's), and a solve meets its target to the decimals of
// `units`. Throws EStudyRefused, or EPointListError with koru-sweep's --points message.
TStudyPlan PlanStudy(const TStudyChoice& choice, const TLoopVariables& vars,
                     const std::array<bool, LoopVariableCount>& checked, const std::string& output,
                     const std::shared_ptr<const TResultsUnits>& units = nullptr);
